#include "language_state.h"

LanguageState &LanguageState::instance()
{
    static LanguageState state;
    return state;
}

void LanguageState::reset()
{
    *this = LanguageState();
}
