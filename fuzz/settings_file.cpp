/*
 * Writes the fuzz bytes as a settings file, with a key path beside it. For any file that loads, it
 * saves the values and loads them again, checking that every field sameValues compares comes back
 * unchanged.
 */
#include "settings_file.h"
#include "fuzz_support.h"

namespace {
bool sameValues(const SettingsValues &a, const SettingsValues &b)
{
    return a.language == b.language && a.tabIndex == b.tabIndex && a.colour == b.colour
        && a.yourIdNumber == b.yourIdNumber && a.countryPrefix == b.countryPrefix && a.userName == b.userName
        && a.syncHost == b.syncHost && a.syncUser == b.syncUser && a.syncPassword == b.syncPassword
        && a.syncDatabase == b.syncDatabase && a.deviceNumber == b.deviceNumber
        && a.localIdCounter == b.localIdCounter;
}
} // namespace

// Whatever a settings file holds, what the program read from it is what it writes back and
// reads again.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const FuzzFolder folder;
    const SettingsFile file(folder.write(QStringLiteral("SendalixSMS.ini"), FuzzBytes(data, size)),
        PasswordProtector(folder.path(QStringLiteral("settings.key"))));
    SettingsValues read;
    // Files that do not load are skipped; only what was read has to round-trip.
    if (!file.load(read))
        return 0;
    FUZZ_CHECK(file.save(read));
    SettingsValues again;
    FUZZ_CHECK(file.load(again));
    FUZZ_CHECK(sameValues(read, again));
    return 0;
}
