#include "fuzz_support.h"
#include "group_send_journal.h"

// Whatever a journal file holds after a crash or a power cut, reading it never fails badly, and
// the run read from it, written as a new journal, reads back the same.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const FuzzFolder folder;
    const std::optional<GroupSendJournal::Run> run
        = GroupSendJournal::read(folder.write(QStringLiteral("groupSms.journal"), FuzzBytes(data, size)));
    if (!run)
        return 0;
    FUZZ_CHECK(run->count(GroupSendJournal::State::NotYetSent) + run->count(GroupSendJournal::State::Sent)
            + run->count(GroupSendJournal::State::Failed) + run->count(GroupSendJournal::State::Unknown)
        == run->recipients.size());
    const QString copyPath = folder.path(QStringLiteral("copy.journal"));
    GroupSendJournal copy(copyPath);
    FUZZ_CHECK(copy.begin(*run));
    const std::optional<GroupSendJournal::Run> again = GroupSendJournal::read(copyPath);
    FUZZ_CHECK(again.has_value());
    FUZZ_CHECK(again->user == run->user && again->senderNumber == run->senderNumber && again->text == run->text
        && again->startedAt == run->startedAt && again->recipients.size() == run->recipients.size());
    for (qsizetype i = 0; i < run->recipients.size(); ++i) {
        const GroupSendJournal::Recipient &a = run->recipients.at(i);
        const GroupSendJournal::Recipient &b = again->recipients.at(i);
        FUZZ_CHECK(a.name == b.name && a.prefix == b.prefix && a.number == b.number);
        FUZZ_CHECK(b.state == GroupSendJournal::State::NotYetSent);
    }
    return 0;
}
