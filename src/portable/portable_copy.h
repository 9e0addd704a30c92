#pragma once

#include <QString>
#include <functional>

class ContactStore;

// Copies the running program with what it needs to run on its own (settings, dictionary, SyncML
// state, country list, service settings and the contact tables) into a folder named
// SendalixContactManager at a place the user picks, and offers to start the copy there. The
// program's libraries are the system's own, so none travel with it. The tables stay open: they are
// copied through the database's online backup, never as a file being written.
class PortableCopy {
public:
    struct Source {
        QString appFolder;
        QString executableName;
        ContactStore *store = nullptr;
        // True when the settings file at the path holds a password that only this user on this
        // computer can read back.
        std::function<bool(const QString &settingsPath)> passwordStaysBehind;
    };

    static constexpr const char *folderName = "SendalixContactManager";

    explicit PortableCopy(Source source);

    // The whole command: the place, the copies with their progress, the messages and the offer.
    void run();

    // The chosen folder itself when its path names SendalixContactManager (exact case), otherwise
    // a SendalixContactManager folder inside it.
    static QString destinationFor(const QString &chosenFolder);

private:
    void copyTo(const QString &destination);
    bool copyProgramFiles(const QString &destination) const;
    bool replaceTablesWithBackups(const QString &data) const;
    void offerToStart(const QString &destination) const;

    Source m_source;
};
