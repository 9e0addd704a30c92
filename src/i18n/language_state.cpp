/*
 * Keeps one process-wide language state reached through instance(). setCurrentLanguage and reset
 * call every registered listener only when the current language really changes, and the listeners
 * survive a reset.
 */
#include "language_state.h"

LanguageState &LanguageState::instance()
{
    static LanguageState state;
    return state;
}

void LanguageState::reset()
{
    // Listeners belong to living objects, not to the language state.
    const QString previous = m_currentLanguage;
    auto listeners = std::move(m_listeners);
    // The id counter is kept too, so a listener added after a reset never receives the id of one
    // registered before it.
    const int lastListener = m_lastListener;
    *this = LanguageState();
    m_listeners = std::move(listeners);
    m_lastListener = lastListener;
    if (previous != m_currentLanguage)
        notifyListeners();
}

void LanguageState::setCurrentLanguage(const QString &language)
{
    if (m_currentLanguage == language)
        return;
    m_currentLanguage = language;
    notifyListeners();
}

void LanguageState::notifyListeners()
{
    // A copy: a listener may remove itself.
    const auto listeners = m_listeners;
    for (const auto &[id, listener] : listeners)
        listener();
}

int LanguageState::addLanguageListener(std::function<void()> listener)
{
    m_listeners.emplace(++m_lastListener, std::move(listener));
    return m_lastListener;
}

void LanguageState::removeLanguageListener(int id)
{
    m_listeners.erase(id);
}
