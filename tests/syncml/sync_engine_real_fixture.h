#pragma once

#include "change_store.h"
#include "contact_store.h"
#include "real_sync_server.h"
#include "scripted_dialogs.h"
#include "sync_engine.h"
#include "sync_session.h"
#include "temp_app_folder.h"

#include <QSet>
#include <QThread>
#include <gtest/gtest.h>
#include <memory>

inline QString card(const QString &name, const QString &mobile)
{
    return name + QStringLiteral(" / ") + mobile;
}

inline QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

// "name / mobile" of every contact the tables list, sorted.
inline QStringList LocalCards(ContactStore &contacts)
{
    QStringList cards;
    QSet<qint64> seen;
    for (const valoresDeTabelas &row : contacts.membershipCache()) {
        if (row.deleted || seen.contains(row.OrderPhotos))
            continue;
        seen.insert(row.OrderPhotos);
        const TmeuPhotosData contact = contacts.contactCache().value(row.OrderPhotos);
        cards << card(contact.Name, contact.PhoneMobile);
    }
    return sorted(cards);
}

// The contact of that name in the tables, -1 when none.
inline qint64 ContactNamed(ContactStore &contacts, const QString &name)
{
    for (const valoresDeTabelas &row : contacts.membershipCache()) {
        if (!row.deleted && contacts.contactCache().value(row.OrderPhotos).Name == name)
            return row.OrderPhotos;
    }
    return -1;
}

// The engine against the real SyncML server: each "program run" is a fresh engine and change
// store over the same folder, as after a restart.
class SyncEngineRealTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString failure = m_server.start();
        ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
        openContacts();
        newProgramRun();
    }

    // The contact tables as a program run opens them.
    void openContacts()
    {
        m_contacts.OpenContactTables();
        m_contacts.BuildMembershipCache();
        m_contacts.BuildContactCache();
        m_contacts.RefreshList();
    }

    // A restart that lost the settings file's counter, as a killed program does.
    void newProgramRun()
    {
        m_engine.reset();
        m_store = std::make_unique<ChangeStore>();
        m_session = std::make_unique<SyncSession>();
        m_session->hostAddress = m_server.url();
        m_session->userName = QStringLiteral("ana");
        m_session->password = QStringLiteral("secret");
        m_session->databaseName = QStringLiteral("contacts");
        m_session->deviceNumber = QStringLiteral("12345678");
        m_engine = std::make_unique<SyncEngine>(*m_session, *m_store, m_contacts);
        m_engine->hooks().report = [this](const SyncReportLine &line) {
            m_report << line.text();
            if (onReport)
                onReport(m_report.last());
        };
    }

    QStringList sync(bool slow = false)
    {
        m_report.clear();
        m_engine->RunSyncSession(slow);
        return m_report;
    }

    bool succeeded() const
    {
        return !m_report.isEmpty() && m_report.last() == u"Synchronization was successful.";
    }

    qint64 addLocal(const QString &name, const QString &mobile)
    {
        return m_contacts.AppendContact({ name, mobile, {}, {} }, {}).value_or(-1);
    }

    QStringList localCards() { return LocalCards(m_contacts); }

    QStringList serverCards() const { return sorted(m_server.readCards().values()); }

    qint64 localContact(const QString &name) { return ContactNamed(m_contacts, name); }

    // Both sides compare times to the second.
    static void nextSecond() { QThread::msleep(1100); }

    TempAppFolder m_folder;
    ScriptedDialogs m_dialogs;
    RealSyncServer m_server;
    ContactStore m_contacts;
    std::unique_ptr<SyncSession> m_session;
    std::unique_ptr<ChangeStore> m_store;
    std::unique_ptr<SyncEngine> m_engine;
    QStringList m_report;
    std::function<void(const QString &)> onReport;
};

