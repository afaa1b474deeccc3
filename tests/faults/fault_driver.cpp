// One file operation per run, done the way the program does it, for the fault tests
// (file_faults.sh), which cut it at each system call in turn with the fault library:
//
//   fault_driver save FILE NEWFILE     writes NEWFILE's bytes over FILE through AtomicFile,
//                                      in the editor's pieces
//   fault_driver recovery-copy FOLDER  writes a recovery copy into FOLDER twice, with two
//                                      known texts, then appends two records of edits to
//                                      the second; prints "written K" after each (K 1-4)
//   fault_driver recover FOLDER        finds the copy left in FOLDER and prints which known
//                                      text it holds whole ("1", "2"; "none")
//   fault_driver settings FILE VALUE   saves a few settings values made from VALUE
//   fault_driver start-settings FILE   reads the settings file as a start does, which first
//                                      removes what a write killed part-way left
//   fault_driver restore               what the next start does with interrupted saves,
//                                      answering Restore
//
// Exit status: 0 done; 3 the operation reported a failure (its message on stderr); 2 no
// recovery copy was found; 4 the copy found holds neither known text whole, or there are
// several, or entries were left alone as untrusted; 1 wrong use.

#include "files/AtomicFile.h"
#include "files/Errors.h"
#include "files/FileHelpers.h"
#include "files/InterruptedSave.h"
#include "files/RecoveryCopy.h"
#include "settings/XMLPropStorage.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr int kReported = 3;
constexpr int kNoCopy = 2;
constexpr int kDamaged = 4;
constexpr int kUsage = 1;

// The editor hands a document to AtomicFile in pieces of this size.
constexpr std::size_t kWritePiece = 1 << 20;

int reported(const std::string& message) {
    std::cerr << message << std::endl;
    return kReported;
}

int save(const std::string& file, const std::string& newFile) {
    std::ifstream in(newFile, std::ios::binary);
    if (!in)
        return kUsage;
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    torvane::AtomicFile out(file);
    // As the editor does: an in-place save's journal knows what the whole file will hold.
    if (out.method() == torvane::AtomicFile::Method::InPlace)
        out.expect(bytes.size(), torvane::files::crc32(0, bytes.data(), bytes.size()));
    for (std::size_t at = 0; at < bytes.size(); at += kWritePiece)
        out.write(bytes.data() + at, std::min(kWritePiece, bytes.size() - at));
    out.commit();
    return 0;
}

// A known recovery copy: its name, line flag and text in pieces. The two differ in every
// part, hold bytes that are no text (NUL, CR, invalid UTF-8) and need several writes.
struct KnownCopy {
    std::string fileName;
    bool hasLines;
    std::vector<std::string> pieces;

    std::string text() const {
        std::string all;
        for (const std::string& piece : pieces)
            all += piece;
        return all;
    }
};

std::vector<KnownCopy> baseCopies() {
    auto lines = [](const char* line, std::size_t size) {
        std::string text;
        while (text.size() < size)
            text += line;
        text.resize(size);
        return text;
    };
    return {
        {"/srv/first.php",
         true,
         {lines("<?php echo 1;\n", 700000), std::string("\0\r\xff\xfe", 4),
          lines("// first\n", 900000)}},
        {"/srv/caf\xe9 second.php",
         false,
         {lines("<?php $b = '\xc3\xa9';\r\n", 1100000), std::string("\n\0", 2),
          lines("x", 300001)}},
    };
}

// The records appended to the second copy, and the texts they make of it.
std::vector<torvane::RecoveryRecord> knownRecords() {
    return {
        {2, 3, true, {{5, 10, std::string("edited\0\xff", 8)}, {1400000, 0, "\r\nmore"}}},
        {3, 7, false, {{0, 1, ""}, {900000, 200000, std::string(300000, 'y')}}},
    };
}

std::vector<KnownCopy> knownCopies() {
    std::vector<KnownCopy> copies = baseCopies();
    for (const torvane::RecoveryRecord& record : knownRecords()) {
        std::string text = copies.back().text();
        for (const torvane::TextReplacement& r : record.replacements)
            text.replace(r.at, r.removed, r.inserted);
        copies.push_back({copies.back().fileName, record.hasLines, {text}});
    }
    return copies;
}

int recoveryCopy(const std::string& folder) {
    torvane::RecoveryCopy copy(folder);
    int number = 0;
    using Outcome = torvane::RecoveryCopy::Outcome;
    auto failed = [&](Outcome outcome) {
        return reported("recovery copy " + std::to_string(number) + " not written: " +
                        (outcome == Outcome::Dropped     ? "dropped"
                         : outcome == Outcome::NeedsBase ? "needs a base"
                                                         : copy.failure()));
    };
    for (const KnownCopy& known : baseCopies()) {
        ++number;
        std::vector<std::string_view> pieces(known.pieces.begin(), known.pieces.end());
        Outcome outcome = copy.write(copy.ticket(), known.fileName, known.hasLines, pieces,
                                     static_cast<std::uint64_t>(number));
        if (outcome != Outcome::Written)
            return failed(outcome);
        std::cout << "written " << number << std::endl;
    }
    for (const torvane::RecoveryRecord& record : knownRecords()) {
        ++number;
        if (Outcome outcome = copy.append(copy.ticket(), record); outcome != Outcome::Written)
            return failed(outcome);
        std::cout << "written " << number << std::endl;
    }
    return 0;
}

int recover(const std::string& folder) {
    torvane::FoundRecoveryCopy::Found all = torvane::FoundRecoveryCopy::find(folder);
    std::vector<torvane::FoundRecoveryCopy>& found = all.copies;
    for (const auto& entry : all.untrusted)
        std::cerr << "left alone: " << entry.path << ": " << entry.why << std::endl;
    if (!all.untrusted.empty())
        return kDamaged;
    if (found.empty()) {
        std::cout << "none" << std::endl;
        return kNoCopy;
    }
    if (found.size() > 1) {
        std::cout << found.size() << " copies" << std::endl;
        return kDamaged;
    }
    std::string text;
    found[0].readText([&](const char* data, std::size_t size) { text.append(data, size); });
    int number = 0;
    for (const KnownCopy& known : knownCopies()) {
        ++number;
        if (found[0].fileName() == known.fileName && found[0].hasLines() == known.hasLines &&
            text == known.text()) {
            std::cout << number << std::endl;
            return 0;
        }
    }
    std::cout << "damaged: name \"" << found[0].fileName() << "\", " << text.size() << " bytes"
              << std::endl;
    return kDamaged;
}

int saveSettings(const std::string& file, int value) {
    std::int32_t width = 600 + value, height = 400 + value, colour = 0x102030 * value;
    std::vector<settings::StoredValue> values;
    for (auto [key, variable] : {std::pair<const char*, std::int32_t*>{"Form1_Width", &width},
                                 {"Form1_Height", &height},
                                 {"SynPHPSyn1_KeyAttriForeground", &colour}})
        values.push_back({key,
                          settings::ValueKind::Integer,
                          {},
                          [variable] { return *variable; },
                          [variable](std::int32_t v) { *variable = v; }});
    settings::TXMLPropStorage storage({"TApplication", "Form1"});
    storage.SetFileName(file);
    std::cout << (storage.Save(values) ? "written" : "unchanged") << std::endl;
    return 0;
}

int startSettings(const std::string& file) {
    settings::TXMLPropStorage storage({"TApplication", "Form1"});
    storage.SetFileName(file);
    storage.Restore({});
    return 0;
}

// What the next start does with the saves a killed process left unfinished, answering
// Restore (the default) where it asks.
int restoreInterruptedSaves() {
    using State = torvane::InterruptedSave::State;
    int status = 0;
    std::vector<torvane::InterruptedSave> saves = torvane::InterruptedSave::find().saves;
    torvane::InterruptedSave::settleEachFile(saves, [&](torvane::InterruptedSave& save) {
        try {
            if (save.state() == State::Partial) {
                save.restore();
                std::cout << "restored " << save.target() << std::endl;
            } else {
                save.forget(); // the copy is lost, or the file was replaced since
            }
            return true;
        } catch (const torvane::EditorError& error) {
            status = reported(error.what());
            return false; // found again at the next start
        }
    });
    return status;
}

int run(const std::vector<std::string>& args) {
    const std::string op = args.empty() ? "" : args[0];
    if (op == "save" && args.size() == 3)
        return save(args[1], args[2]);
    if (op == "recovery-copy" && args.size() == 2)
        return recoveryCopy(args[1]);
    if (op == "recover" && args.size() == 2)
        return recover(args[1]);
    if (op == "settings" && args.size() == 3)
        return saveSettings(args[1], std::stoi(args[2]));
    if (op == "start-settings" && args.size() == 2)
        return startSettings(args[1]);
    if (op == "restore" && args.size() == 1)
        return restoreInterruptedSaves();
    std::cerr << "usage: fault_driver save FILE NEWFILE | recovery-copy FOLDER | recover FOLDER"
                 " | settings FILE VALUE | start-settings FILE | restore"
              << std::endl;
    return kUsage;
}

} // namespace

int main(int argc, char** argv) {
    try {
        return run(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const torvane::EditorError& error) {
        return reported(error.what());
    }
}
