#pragma once

#include <QString>
#include <functional>

class ContactStore;

// Copies the running program with what it needs to run on its own (settings, dictionary, SyncML
// state, country list, service settings with the certificate they name, and the contact tables)
// into a folder named SendalixContactManager at a place the user picks, and offers to start the
// copy there. The program's libraries are the system's own, so none travel with it. The tables
// stay open: they are copied through the database's online backup, never as a file being
// written. Everything is gathered beside the destination first and put in place only when all of
// it is there, so a failed copy leaves the destination as it was.
class PortableCopy {
public:
    struct Source {
        QString appFolder;
        QString executableName;
        ContactStore *store = nullptr;
        // True when the settings file at the path holds a password that only this user on this
        // computer can read back.
        std::function<bool(const QString &settingsPath)> passwordStaysBehind;
        // Writes the settings in use now to the path (they reach their own file only at exit).
        std::function<bool(const QString &settingsPath)> writeSettings;
    };

    static constexpr const char *folderName = "SendalixContactManager";

    explicit PortableCopy(Source source);

    // The whole command: the place, the copies with their progress, the messages and the offer.
    void run();

    // The chosen folder itself when its path names SendalixContactManager (exact case), otherwise
    // a SendalixContactManager folder inside it.
    static QString destinationFor(const QString &chosenFolder);

private:
    enum class Staged { Complete, NoDataFolder, NoData, Failed };

    void copyTo(const QString &destination);
    bool gatherAndPlace(const QString &destination);
    Staged stage(const QString &staging) const;
    bool copyProgramFiles(const QString &staging) const;
    bool copyServiceCertificate(const QString &staging) const;
    void offerToStart(const QString &destination) const;

    Source m_source;
};
