#include "screenshot_language.h"

// The windows are designed in English; other languages come with the window translation.
bool ShowInLanguage(QWidget *, const QString &language)
{
    return language == "English";
}
