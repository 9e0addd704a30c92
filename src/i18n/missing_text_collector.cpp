/*
 * Collects missing texts by acting as the translation editor from construction to destruction,
 * then reinstating whichever editor was set before.
 */
#include "missing_text_collector.h"

#include "translator.h"

MissingTextCollector::MissingTextCollector()
    : m_previous(CurrentTranslationEditor())
{
    SetTranslationEditor(this);
}

MissingTextCollector::~MissingTextCollector()
{
    SetTranslationEditor(m_previous);
}

QString MissingTextCollector::askTranslation(const QString &componentName, const QString &sourceText)
{
    // The empty answer makes the look-up keep its own text and store nothing.
    m_missing << (componentName.isEmpty() ? sourceText : componentName + QStringLiteral(": ") + sourceText);
    return {};
}
