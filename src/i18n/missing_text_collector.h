#pragma once

#include "translation_editor.h"

#include <QStringList>

// A translation editor that answers nothing and records every text it was asked for, so a
// whole window (or any run of code) can be checked for texts without a Portuguese translation.
// Installs itself for its lifetime and restores the previous editor afterwards.
class MissingTextCollector final : public TranslationEditor
{
public:
    MissingTextCollector();
    ~MissingTextCollector() override;
    MissingTextCollector(const MissingTextCollector &) = delete;
    MissingTextCollector &operator=(const MissingTextCollector &) = delete;

    bool isShowing() const override { return false; }
    QString askTranslation(const QString &componentName, const QString &sourceText) override;

    // Each missing text as "componentName: text" (or just the text for texts of the code),
    // in the order asked.
    QStringList missing() const { return m_missing; }

private:
    TranslationEditor *m_previous;
    QStringList m_missing;
};
