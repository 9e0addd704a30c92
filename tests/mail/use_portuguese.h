#pragma once

#include "dictionary.h"
#include "language_state.h"

// The interface in Portuguese with the program's own dictionary while it lives; English otherwise.
class UsePortuguese {
public:
    explicit UsePortuguese(bool portuguese = true)
    {
        if (!portuguese)
            return;
        Dictionary::instance().load(QStringLiteral(SENDALIX_DATA_DIR "/inglPort.tra"));
        LanguageState::instance().setLanguageIsEnglish(false);
    }
    ~UsePortuguese()
    {
        LanguageState::instance().reset();
        Dictionary::instance().clear();
    }
    UsePortuguese(const UsePortuguese &) = delete;
    UsePortuguese &operator=(const UsePortuguese &) = delete;
};
