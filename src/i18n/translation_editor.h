#pragma once

#include <QString>

// What the look-up needs of the window that asks the developer for a missing translation.
// The window itself lives with the widgets; the look-up only knows this interface.
class TranslationEditor
{
public:
    virtual ~TranslationEditor() = default;

    // True while the editor is open (a look-up made meanwhile must not open it again).
    virtual bool isShowing() const = 0;
    // Asks, modally, for the Portuguese text of sourceText; componentName tells where the text
    // comes from (empty for texts of the program's code). Returns the accepted, trimmed
    // translation, or an empty text when the editor closed without one. The editor may switch
    // translation mode off.
    virtual QString askTranslation(const QString &componentName, const QString &sourceText) = 0;
};
