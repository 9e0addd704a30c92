#pragma once

#include <QString>
#include <functional>

class TranslationEditor;

// The single lookup every user-visible text passes through. sourceIsEnglish is true for every
// literal of the code; componentName only tells the translator where a window text comes from.
QString Translate(const QString &text, bool sourceIsEnglish = true, const QString &componentName = {});

// The dictionary file inglPort.tra beside the executable: loaded once before any window exists,
// written at exit only when the translation editor added a pair. keepResponsive, when given, is
// called a few times a second while a long file loads (to paint windows already shown).
void LoadDictionary(const std::function<void()> &keepResponsive = {});
void SaveDictionary();

// The editor that translation mode opens for a missing translation (nullptr: none, the text
// stays as it is). Takes no ownership.
void SetTranslationEditor(TranslationEditor *editor);
TranslationEditor *CurrentTranslationEditor();

// The editor's caption for a text of the named component.
QString TranslationEditorCaption(const QString &componentName);
