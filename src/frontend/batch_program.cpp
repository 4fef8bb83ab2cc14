/*
 * Runs tagshift-batch: parses the arguments, answers help and version at once, and otherwise hands
 * the request to a BatchRun. The run first turns the operands into one ordered list of items, each
 * either a source to process or a result already settled, and may refuse the whole list before
 * anything is written. It then takes the items in order, converting or checking each source,
 * adding every result to the counts, and ends with the count line and the exit status. Errors in
 * one source become that source's result, so the remaining items still get their turn. Conversions
 * share the record of outputs written so far, which is how two sources aiming at one output are
 * found.
 */
#include "frontend/batch_program.h"

#include "convert/code_census.h"
#include "convert/sauce_record.h"
#include "convert/text_conversion.h"
#include "convert/translate.h"
#include "frontend/batch_command_line.h"
#include "frontend/batch_report.h"
#include "frontend/version.h"
#include "runtime/run_time_error.h"
#include "runtime/text_file.h"

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace tagshift::frontend {

namespace {

using runtime::EntryKind;
using runtime::ErrorNumber;
using runtime::ErrorSite;
using runtime::FileIdentity;
using runtime::HostFile;
using runtime::HostPath;
using runtime::RunTimeError;

// The leading dot matters to extensionOf as well: a name of this kind with no further dot has no
// extension, so a folder run does not take it for a screen file.
constexpr std::string_view kTemporaryPrefix = ".tagshift-";
constexpr std::string_view kOutputFolderName = "converted";
// Kept in lower case, because isScreenExtension lowers the extension before comparing.
constexpr std::array<std::string_view, 3> kScreenExtensions = {"ans", "asc", "avt"};

// ---- Choosing the files

// One source to convert, with the folder its output goes into.
struct SourceJob {
  HostPath source;
  HostPath outputFolder;
};

// What the run goes through in order: sources, and results already known
// from choosing them (a folder not listed, the other files of a folder).
using BatchItem = std::variant<SourceJob, FileResult>;

// The extension of a name, after its last dot; none for a name that only
// begins with one.
std::string extensionOf(const std::string &name) {
  // "a.b.ans" gives "ans", while ".profile" and "name." both give an empty string.
  const std::size_t dot = name.rfind('.');
  return dot == std::string::npos || dot == 0 ? std::string() : name.substr(dot + 1);
}

// Only A to Z are lowered, whatever the locale, so "ANS" and "Ans" match and other bytes are
// compared as they stand.
bool isScreenExtension(const std::string &extension) {
  std::string lower = extension;
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](char byte) { return byte >= 'A' && byte <= 'Z' ? byte - 'A' + 'a' : byte; });
  return std::find(kScreenExtensions.begin(), kScreenExtensions.end(), lower) !=
         kScreenExtensions.end();
}

// An empty path stands for the current folder, which chooseFiles passes when there are no
// operands.
std::string shownFolder(const HostPath &folder) {
  return folder.empty() ? std::string(".") : runtime::displayNameOf(folder);
}

FileResult failedResult(std::string name, std::string reason) {
  return {FileOutcome::Failed, std::move(name), std::move(reason), {}, 1};
}

// The last argument is how many files the one result stands for, so a single line about a folder's
// other files still adds all of them to the count.
FileResult skippedResult(std::string name, std::string reason, std::uint64_t files) {
  return {FileOutcome::Skipped, std::move(name), std::move(reason), {}, files};
}

// The system's message for a failure, or the program's own words where the
// failure is a finding of its own.
std::string messageOf(const RunTimeError &error) {
  // A host error of 0 means that the system reported nothing, so the wording comes from the
  // program's own error number.
  if (error.hostError() != 0) {
    return runtime::hostErrorMessage(error.hostError());
  }
  return ownFailureMessage(error.number());
}

// One run over one request. The order is fixed: chooseFiles fills the lists, refusal examines
// them, and only then are items processed. Since the lists are complete before the first output is
// written, outputs of this run are not picked up as its sources.
class BatchRun {
public:
  explicit BatchRun(const BatchRequest &request) : request_(request) {}

  BatchStatus run();

private:
  void chooseFiles();
  void chooseFromFolder(const HostPath &folder);
  void chooseNamed(const HostPath &path);
  HostPath outputFolderFor(const HostPath &sourceFolder) const;
  std::optional<std::string> refusal() const;

  FileResult convertOne(const SourceJob &job);
  FileResult convertOpened(const SourceJob &job, runtime::InputTextFile &source,
                           const HostPath &target);
  FileResult checkOne(const SourceJob &job);
  FileResult failureOf(const RunTimeError &error, const SourceJob &job,
                       const HostPath &target) const;
  FileResult stopOf(const RunTimeError &error, const SourceJob &job,
                    const convert::ConversionFacts &facts) const;
  std::vector<std::string> warningsOf(const convert::ConversionFacts &facts,
                                      runtime::InputTextFile &source) const;

  // A reference, not a copy: the request has to outlive the run.
  const BatchRequest &request_;
  // The order here is the order of the report lines.
  std::vector<BatchItem> items_;
  // Folders that were listed, or that failed to list; refusal compares output folders with them.
  std::vector<HostPath> sourceFolders_;
  std::vector<std::pair<HostPath, HostPath>> namedSources_; // and their folders
  // Each output written so far, by the identity of the file it is, with
  // the source it came from: so that a name another spelling reaches (a
  // file system that ignores case, a link) is found too.
  std::map<std::tuple<std::uint64_t, std::uint64_t, std::uint64_t>, std::string> outputs_;
};

// Without a chosen output folder each source folder gets its own "converted" below it, so sources
// from two folders then go to two places.
HostPath BatchRun::outputFolderFor(const HostPath &sourceFolder) const {
  if (request_.outputFolder) {
    return *request_.outputFolder;
  }
  return runtime::pathBelow(sourceFolder, HostPath(std::string(kOutputFolderName)));
}

// Adds the folder's screen files in name order, then at most one skipped result for all its other
// files together. A folder that cannot be listed becomes a failed result, and the run goes on with
// the next operand.
void BatchRun::chooseFromFolder(const HostPath &folder) {
  sourceFolders_.push_back(folder);
  std::vector<HostPath> entries;
  try {
    entries = runtime::folderEntries(folder);
  } catch (const RunTimeError &error) {
    const std::string shown = shownFolder(folder);
    items_.emplace_back(failedResult(shown, failureReason("listing", shown, messageOf(error))));
    return;
  }
  // Sorting by the bytes of the names makes the report independent of the order in which the
  // system lists entries; "B.ans" comes before "a.ans".
  std::sort(entries.begin(), entries.end(),
            [](const HostPath &a, const HostPath &b) { return a.native() < b.native(); });
  const HostPath outputFolder = outputFolderFor(folder);
  std::uint64_t others = 0;
  std::vector<std::string> otherExtensions;
  for (const HostPath &entry : entries) {
    const HostPath path = runtime::pathBelow(folder, entry);
    const EntryKind kind = runtime::entryKindOf(path);
    // Subfolders are not entered, and an entry gone since the listing is
    // no longer there to count.
    if (kind == EntryKind::Folder || kind == EntryKind::Missing) {
      continue;
    }
    const std::string extension = extensionOf(entry.native());
    // The extension is tested before the kind, so an entry that is neither file nor folder gets
    // its own line only if it has a screen extension; otherwise it is counted among the others.
    if (!isScreenExtension(extension)) {
      ++others;
      // One extension per file, duplicates included; otherFilesReason reduces them to a set.
      otherExtensions.push_back(extension);
    } else if (kind == EntryKind::File) {
      items_.emplace_back(SourceJob{path, outputFolder});
    } else {
      items_.emplace_back(
          skippedResult(runtime::displayNameOf(path), std::string(kNotFileOrFolderReason), 1));
    }
  }
  if (others != 0) {
    items_.emplace_back(
        skippedResult(shownFolder(folder), otherFilesReason(others, otherExtensions), others));
  }
}

// A file named by the user is taken whatever its extension; the extension filter applies only to
// what a folder listing yields. The same file named twice makes two items, and the second then
// meets the first one's output in convertOpened.
void BatchRun::chooseNamed(const HostPath &path) {
  switch (runtime::entryKindOf(path)) {
  case EntryKind::Folder:
    chooseFromFolder(path);
    return;
  case EntryKind::Other:
    items_.emplace_back(
        skippedResult(runtime::displayNameOf(path), std::string(kNotFileOrFolderReason), 1));
    return;
  case EntryKind::File:
  case EntryKind::Missing:
    // A missing file is tried all the same: opening it names the failure.
    break;
  }
  const HostPath folder = runtime::folderOf(path);
  // Only the named source is recorded, not its folder as a source folder, so that refusal can say
  // which file is at risk.
  namedSources_.emplace_back(path, folder);
  items_.emplace_back(SourceJob{path, outputFolderFor(folder)});
}

void BatchRun::chooseFiles() {
  if (request_.operands.empty()) {
    chooseFromFolder(HostPath());
    return;
  }
  for (const HostPath &operand : request_.operands) {
    chooseNamed(operand);
  }
}

// An output folder that is a source folder, or holds a named source, would
// let an output replace a source: the run is refused before it begins.
std::optional<std::string> BatchRun::refusal() const {
  // Only the output folders of actual jobs are examined, as settled results write nothing. The
  // default folder can collide too: with the operands "art" and "art/converted", the output folder
  // of the first is the source folder of the second.
  for (const BatchItem &item : items_) {
    const auto *job = std::get_if<SourceJob>(&item);
    if (job == nullptr) {
      continue;
    }
    // Folders are compared by identity, not by spelling, so "out" and "./out" count as the same
    // folder.
    const FileIdentity output = runtime::identityOfPath(job->outputFolder);
    for (const HostPath &folder : sourceFolders_) {
      if (runtime::isSameFile(output, runtime::identityOfPath(folder))) {
        return "the output folder " + shownFolder(job->outputFolder) + " is the source folder " +
               shownFolder(folder);
      }
    }
    for (const auto &[source, folder] : namedSources_) {
      if (runtime::isSameFile(output, runtime::identityOfPath(folder))) {
        return "the output folder " + shownFolder(job->outputFolder) + " holds the source " +
               runtime::displayNameOf(source);
      }
    }
  }
  return std::nullopt;
}

// ---- Converting one file

// A temporary file that is removed unless it has taken its final name.
class TemporaryFile {
public:
  // An empty path means that there is nothing to remove, both before create and after a completed
  // replace.
  TemporaryFile() = default;
  // Not copyable, since two owners of one path would both try to remove the file.
  TemporaryFile(const TemporaryFile &) = delete;
  TemporaryFile &operator=(const TemporaryFile &) = delete;
  ~TemporaryFile() {
    if (!path_.empty()) {
      runtime::removeFileQuietly(path_);
    }
  }

  // The path is handed over to be filled in by the creation, and from then on the destructor is
  // responsible for the file.
  HostFile create(const HostPath &folder) {
    return runtime::createTemporaryIn(folder, kTemporaryPrefix, path_);
  }
  void replace(const HostPath &target) {
    // If this throws, the path is still set and the destructor removes the temporary file.
    runtime::replaceFile(path_, target);
    path_ = HostPath();
  }

private:
  HostPath path_;
};

// The record after the Ctrl-Z, if the file ends with one.
std::optional<convert::SauceRecord> sauceAfterText(const runtime::InputTextFile &source) {
  const runtime::LineReader &reader = source.reader();
  const std::uint64_t size = runtime::fileSizeOf(source.file());
  // The size is tested before the subtraction, which is unsigned and would wrap for a short file.
  // The record must begin after the Ctrl-Z: if it took 128 bytes, then in a file of 1,000 bytes it
  // would begin at 872, and the Ctrl-Z would have to be at 871 or earlier.
  if (!reader.endedAtCtrlZ() || size < convert::kSauceRecordSize ||
      size - convert::kSauceRecordSize <= reader.ctrlZOffset()) {
    return std::nullopt;
  }
  std::string record(convert::kSauceRecordSize, '\0');
  const std::size_t count = runtime::readFileAt(source.file(), size - convert::kSauceRecordSize,
                                                record.data(), record.size());
  // Cut to what was really read, so that the parser is not given filler zeros as if they came from
  // the file.
  record.resize(count);
  return convert::parseSauceRecord(record);
}

// Needs the source still open, because the search for the record reads from the file again. Line
// feeds are worth a warning only while they do not count as line ends.
std::vector<std::string> BatchRun::warningsOf(const convert::ConversionFacts &facts,
                                              runtime::InputTextFile &source) const {
  std::vector<std::string> warnings;
  if (!request_.lineFeedEnds && facts.lineFeedsInLines != 0) {
    warnings.push_back(lineFeedWarning(facts.lineFeedsInLines));
  }
  if (facts.avatarBeforeCode) {
    warnings.push_back(avatarWarning(*facts.avatarBeforeCode));
  }
  if (sauceAfterText(source)) {
    warnings.emplace_back(kSauceWarning);
  }
  return warnings;
}

// The error's site decides both the verb and the file it is about, with reading the source as the
// default. The result is named after the source even when the target or the folder is at fault.
// checkOne passes an empty target, as it has no output.
FileResult BatchRun::failureOf(const RunTimeError &error, const SourceJob &job,
                               const HostPath &target) const {
  std::string_view operation = "reading";
  std::string file = runtime::displayNameOf(job.source);
  switch (error.site()) {
  case ErrorSite::OpenSource:
    operation = "opening";
    break;
  case ErrorSite::MakeFolder:
    operation = "making the folder";
    file = shownFolder(job.outputFolder);
    break;
  case ErrorSite::CreateTemporary:
  case ErrorSite::WriteDestination:
  case ErrorSite::CloseDestination:
    operation = "writing";
    file = runtime::displayNameOf(target);
    break;
  case ErrorSite::FlushDestination:
    operation = "flushing";
    file = runtime::displayNameOf(target);
    break;
  case ErrorSite::ReplaceDestination:
    operation = "replacing";
    file = runtime::displayNameOf(target);
    break;
  default:
    break;
  }
  return failedResult(runtime::displayNameOf(job.source),
                      failureReason(operation, file, messageOf(error)));
}

// A run-time error that the text itself causes stops the file; any other
// is a failed file operation.
FileResult BatchRun::stopOf(const RunTimeError &error, const SourceJob &job,
                            const convert::ConversionFacts &facts) const {
  const std::string name = runtime::displayNameOf(job.source);
  if (error.site() == ErrorSite::ReadLine && error.number() == ErrorNumber::InputPastEnd) {
    return {FileOutcome::Stopped, name, std::string(kNoTextReason), {}, 1};
  }
  // The past-the-end case has been dealt with above, so other errors in reading a line are
  // reported as a line that is too long. The --lf hint depends on the failed line having held a
  // line feed and on the option not being in force already.
  if (error.site() == ErrorSite::ReadLine) {
    return {FileOutcome::Stopped,
            name,
            longLineReason(facts.lines, facts.failedLineHeldLineFeed && !request_.lineFeedEnds),
            {},
            1};
  }
  // isStopOfText lets only ReadLine and JoinText errors come this far, so this is the JoinText
  // case: the converted line would not fit.
  return {FileOutcome::Stopped, name, longResultReason(facts.lines), {}, 1};
}

bool isStopOfText(const RunTimeError &error) {
  return error.site() == ErrorSite::ReadLine || error.site() == ErrorSite::JoinText;
}

// An output's key among those of the run; none for a file that is not there.
std::optional<std::tuple<std::uint64_t, std::uint64_t, std::uint64_t>>
outputKey(const HostPath &target) {
  const FileIdentity identity = runtime::identityOfPath(target);
  if (!identity.known) {
    return std::nullopt;
  }
  return std::tuple{identity.volume, identity.fileLow, identity.fileHigh};
}
// Converts an opened source into a temporary file and gives it the target's name at the very end.
// Stops caused by the text become Stopped results here; other run-time errors pass on to
// convertOne, which words them as failures. On each of these ways out the temporary file is
// removed by its destructor.
FileResult BatchRun::convertOpened(const SourceJob &job, runtime::InputTextFile &source,
                                   const HostPath &target) {
  // The temporary file is created in this folder, so the folder must exist first. The source has
  // been opened by now, so one that cannot be opened does not cause a folder to be made.
  runtime::makeFolder(job.outputFolder);
  // A target left by an earlier run has a key but is not in outputs_, so it is replaced. Only a
  // target that this run wrote is protected, as when "a/x.ans" and "b/x.ans" go to one output
  // folder.
  const auto existing = outputKey(target);
  if (const auto earlier = existing ? outputs_.find(*existing) : outputs_.end();
      earlier != outputs_.end()) {
    return failedResult(runtime::displayNameOf(job.source),
                        sameOutputReason(runtime::displayNameOf(target), earlier->second));
  }
  // Declared outside the try block because the handlers need the line count reached when the
  // conversion stopped.
  convert::ConversionFacts facts;
  // Outlives the destination inside the try block, so the removal comes after the destination
  // object is gone.
  TemporaryFile temporary;
  try {
    runtime::OutputTextFile destination(temporary.create(job.outputFolder));
    convert::convertText(source, destination, request_.form, facts);
    // The contents go to disk before the file takes its final name, so that the name does not come
    // to stand for data not yet stored.
    destination.flushToDisk();
    destination.close();
  } catch (const convert::TranslationError &error) {
    return {FileOutcome::Stopped,
            runtime::displayNameOf(job.source),
            missingCodeReason(convert::missingCodeOf(error, facts.lines)),
            {},
            1};
  } catch (const RunTimeError &error) {
    if (!isStopOfText(error)) {
      throw;
    }
    return stopOf(error, job, facts);
  }
  // Everything that can still fail is done before the output takes its
  // name, so that a file reported failed never leaves one.
  std::vector<std::string> warnings = warningsOf(facts, source);
  source.close();
  temporary.replace(target);
  // The identity is asked for again, since the target is now the file that was the temporary one,
  // not the one seen before the conversion.
  if (const auto written = outputKey(target)) {
    outputs_.emplace(*written, runtime::displayNameOf(job.source));
  }
  return {FileOutcome::Converted, runtime::displayNameOf(job.source), {}, std::move(warnings), 1};
}

// The boundary between one source and the run: run-time errors and exhausted memory are turned
// into a failed result here.
FileResult BatchRun::convertOne(const SourceJob &job) {
  // The output keeps the source's full name, extension included; only the folder differs.
  const HostPath target =
      runtime::pathBelow(job.outputFolder, runtime::lastComponentOf(job.source));
  try {
    FileIdentity identity;
    HostFile file = runtime::openSourceAt(job.source, identity);
    runtime::InputTextFile source(std::move(file), identity,
                                  request_.lineFeedEnds ? runtime::LineEnds::AlsoLineFeed
                                                        : runtime::LineEnds::CarriageReturn);
    FileResult result = convertOpened(job, source, target);
    // convertOpened closes the source itself only when the conversion is complete; this covers its
    // early returns.
    source.close();
    return result;
  } catch (const RunTimeError &error) {
    return failureOf(error, job, target);
  } catch (const std::bad_alloc &) {
    return failedResult(runtime::displayNameOf(job.source), "out of memory");
  }
}

// ---- Checking one file

// What would stop the conversion at this line: a code the table lacks, or
// a result past the longest string. The line is translated as a
// conversion would, and nothing is written.
std::optional<std::string> stopInLine(const std::string &line, std::uint64_t number,
                                      convert::MacroForm form, convert::TranslationBuffer &buffer) {
  try {
    convert::translateLine(line, form, buffer);
  } catch (const convert::TranslationError &error) {
    return missingCodeReason(convert::missingCodeOf(error, number));
  } catch (const RunTimeError &) {
    return longResultReason(number);
  }
  return std::nullopt;
}

void noteCtrlZ(const runtime::InputTextFile &source, std::size_t lastLineLength,
               CheckFacts &facts) {
  const runtime::LineReader &reader = source.reader();
  if (!reader.endedAtCtrlZ()) {
    return;
  }
  const std::uint64_t size = runtime::fileSizeOf(source.file());
  const bool inLastLine = reader.lastLineEnd() == runtime::LineEnd::EndOfText;
  const convert::TextPlace place = inLastLine ? convert::TextPlace{facts.lines, lastLineLength + 1}
                                              : convert::TextPlace{facts.lines + 1, 1};
  const std::uint64_t offset = reader.ctrlZOffset();
  // The offset counts from 0: in a file of 1,000 bytes a Ctrl-Z at 871 has 128 bytes after it. The
  // comparison keeps the unsigned subtraction from wrapping should the size be no greater than the
  // offset.
  facts.ctrlZ = CtrlZPlace{offset, place, size > offset ? size - offset - 1 : 0};
}

// Reads every line, as a conversion would, into the census.
void readForCheck(runtime::InputTextFile &source, CheckFacts &facts) {
  std::string line;
  auto buffer = std::make_unique<convert::TranslationBuffer>();
  // The loop reads before it asks for the end, so a source without any text reaches readLine and
  // gets its own stop reason instead of passing as zero lines.
  do {
    try {
      source.readLine(line);
    } catch (const RunTimeError &error) {
      if (error.site() != ErrorSite::ReadLine) {
        throw;
      }
      facts.stopReason =
          error.number() == ErrorNumber::InputPastEnd
              ? std::string(kNoTextReason)
              : longLineReason(facts.lines + 1,
                               line.find('\n') != std::string::npos && !facts.lineFeedEnds);
      return;
    }
    ++facts.lines;
    // Indexed by the value of the line end; linesLine in the report reads the array the same way.
    ++facts.lineEnds[static_cast<std::size_t>(source.reader().lastLineEnd())];
    facts.census.addLine(line, facts.lines);
    // Once a stop is known, later lines are no longer translated, but they still go into the
    // census, so the counts go on past the stop.
    if (!facts.stopReason) {
      facts.stopReason = stopInLine(line, facts.lines, facts.form, *buffer);
    }
  } while (!source.atEnd());
  noteCtrlZ(source, line.size(), facts);
}

// The record at the file's end, whether a Ctrl-Z came before it or not.
std::optional<convert::SauceRecord> sauceAtEnd(const HostFile &file) {
  const std::uint64_t size = runtime::fileSizeOf(file);
  // Tested first, as the unsigned subtraction below would wrap for a shorter file.
  if (size < convert::kSauceRecordSize) {
    return std::nullopt;
  }
  std::string record(convert::kSauceRecordSize, '\0');
  record.resize(
      runtime::readFileAt(file, size - convert::kSauceRecordSize, record.data(), record.size()));
  return convert::parseSauceRecord(record);
}

// Gathers the facts, closes the source, and only then prints the block, so a source that fails
// gets a single failure line and not part of a block. The returned result carries no reason,
// because the block has already shown it.
FileResult BatchRun::checkOne(const SourceJob &job) {
  CheckFacts facts;
  facts.name = runtime::displayNameOf(job.source);
  facts.form = request_.form;
  facts.lineFeedEnds = request_.lineFeedEnds;
  try {
    FileIdentity identity;
    runtime::InputTextFile source(runtime::openSourceAt(job.source, identity), identity,
                                  request_.lineFeedEnds ? runtime::LineEnds::AlsoLineFeed
                                                        : runtime::LineEnds::CarriageReturn);
    readForCheck(source, facts);
    // Asked for after the reading, when the reader has been through the text.
    facts.nulBytes = source.reader().nulBytesDropped();
    facts.sauce = sauceAtEnd(source.file());
    source.close();
  } catch (const RunTimeError &error) {
    return failureOf(error, job, HostPath());
  } catch (const std::bad_alloc &) {
    return failedResult(facts.name, "out of memory");
  }
  for (const std::string &line : checkBlock(facts)) {
    runtime::writeOutputLine(line);
  }
  return {facts.stopReason ? FileOutcome::Stopped : FileOutcome::Converted, facts.name, {}, {}, 1};
}

// Returns UsageError if the run is refused, with no item processed or counted.
BatchStatus BatchRun::run() {
  chooseFiles();
  const bool check = request_.action == BatchAction::Check;
  // --check writes nothing, so no output folder can harm a source.
  if (const auto refused = check ? std::nullopt : refusal()) {
    runtime::writeErrorLine(std::string(kBatchProgramName) + ": " + *refused);
    return BatchStatus::UsageError;
  }
  BatchCounts counts;
  for (const BatchItem &item : items_) {
    FileResult result;
    if (const auto *job = std::get_if<SourceJob>(&item)) {
      result = check ? checkOne(*job) : convertOne(*job);
    } else {
      result = std::get<FileResult>(item);
    }
    counts.add(result);
    // checkOne has printed its own block unless it failed. Failures and results settled while
    // choosing the files still need their line here.
    const bool shownByBlock =
        check && std::holds_alternative<SourceJob>(item) && result.outcome != FileOutcome::Failed;
    if (!shownByBlock) {
      runtime::writeOutputLine(resultLine(result));
    }
  }
  runtime::writeOutputLine(countLine(counts, check));
  // Skipped files do not affect the status, so a folder with nothing to convert ends as
  // AllConverted after "0 converted".
  return counts.stopped == 0 && counts.failed == 0 ? BatchStatus::AllConverted
                                                   : BatchStatus::SomeNotConverted;
}

BatchStatus usageError(const BatchUsageError &error) {
  runtime::writeErrorLine(std::string(kBatchProgramName) + ": " + error.message);
  runtime::writeErrorLine("Try 'tagshift-batch --help' for more information.");
  return BatchStatus::UsageError;
}

} // namespace

// Help and version return before any file is looked at, and both count as success.
BatchStatus runBatchProgram(std::span<const runtime::HostPath> arguments) {
  const auto parsed = parseBatchCommandLine(arguments);
  if (const auto *error = std::get_if<BatchUsageError>(&parsed)) {
    return usageError(*error);
  }
  // Refers into the parsed value, which lives until this function returns and so outlasts the
  // BatchRun that keeps a reference to the request.
  const auto &request = std::get<BatchRequest>(parsed);
  if (request.action == BatchAction::Help) {
    for (const std::string_view line : batchHelpLines()) {
      runtime::writeOutputLine(line);
    }
    return BatchStatus::AllConverted;
  }
  if (request.action == BatchAction::Version) {
    runtime::writeOutputLine(kBatchVersionLine);
    return BatchStatus::AllConverted;
  }
  // Each file's own failures are its results; this is what is left when
  // not even the list of files fits in memory.
  try {
    return BatchRun(request).run();
  } catch (const std::bad_alloc &) {
    runtime::writeErrorLine(std::string(kBatchProgramName) + ": out of memory");
    return BatchStatus::SomeNotConverted;
  }
}

} // namespace tagshift::frontend
