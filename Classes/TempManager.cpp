#include "TempManager.h"

#include "AssetsManager/AssetsManager.h"
#include "CppSQLite3Exception.h"
#include "QueryJson.h"
#include "ShellFiles.h"
#include "ShellRegistration.h"
#include "md5.h"
#include "platform/AtomicFile.h"
#include "platform/CCCommon.h"
#include "platform/CCFileUtils.h"
#include "platform/linux/WritableNames.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

using shellfiles::canRead;
using shellfiles::readWhole;

namespace {

// What SQLite keeps beside a database: a rollback journal, a write-ahead log
// and the log's index.
constexpr const char* kSideFileSuffixes[] = {"-journal", "-wal", "-shm"};

void (*s_copyStepHook)(const char* step) = nullptr;

void stepDone(const char* step) {
    if (s_copyStepHook) {
        s_copyStepHook(step);
    }
}

bool present(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

// True when path is gone, or was never there.
bool removed(const std::string& path) { return ::unlink(path.c_str()) == 0 || errno == ENOENT; }

// A journal or log beside a working copy belongs to that copy: left beside a
// new copy renamed over it, SQLite would play it into the new file at its
// first open. So SQLite itself settles them on the old copy first (a hot
// journal played back, a log moved into the file, each whole or not at all
// whenever a kill comes), and what is left goes. False when one stays.
bool settleSideFiles(const std::string& working) {
    bool any = false;
    for (const char* suffix : kSideFileSuffixes) {
        any = any || present(working + suffix);
    }
    if (!any) {
        return true;
    }
    if (canRead(working)) {
        try {
            CppSQLite3DB old;
            old.open(working.c_str());
            // The first read plays a hot journal back; leaving write-ahead
            // mode moves the log into the file.
            old.execDML("SELECT count(*) FROM sqlite_master; PRAGMA journal_mode = DELETE");
        } catch (const CppSQLite3Exception& e) {
            engine::CCLog("TempManager: %s did not open to settle its journal (%s); its side files are removed",
                          working.c_str(), e.errorMessage());
        }
    }
    for (const char* suffix : kSideFileSuffixes) {
        if (!removed(working + suffix)) {
            engine::CCLog("TempManager: cannot remove %s%s; the working copy stays", working.c_str(), suffix);
            return false;
        }
    }
    return true;
}

// Replaces the working copy with data, recording digest beside it when it
// is an update copy's. The record goes first and comes back last, so it never
// stands beside a copy other than the one it names.
bool putInPlace(const std::string& working, const std::string& data, const std::optional<std::string>& digest) {
    const std::string record = working + TempManager::kUpdateRecordSuffix;
    if (!removed(record)) {
        engine::CCLog("TempManager: cannot remove %s; the working copy stays", record.c_str());
        return false;
    }
    stepDone("record removed");
    if (!settleSideFiles(working)) {
        return false;
    }
    stepDone("side files settled");
    if (!engine::ccWriteFileAtomically(working, data.data(), data.size())) {
        engine::CCLog("TempManager: cannot write %s", working.c_str());
        return false;
    }
    stepDone("copy renamed");
    if (digest) {
        const std::string line = *digest + "\n";
        if (!engine::ccWriteFileAtomically(record, line.data(), line.size())) {
            engine::CCLog("TempManager: cannot write %s; the update copy is put in place again at the next start",
                          record.c_str());
        }
        stepDone("record written");
    }
    return true;
}

} // namespace

TempManager* TempManager::getInstance() {
    static TempManager* instance = nullptr;
    if (!instance) {
        instance = new TempManager();
    }
    return instance;
}

TempManager::TempManager()
    : TempManager(engine::CCFileUtils::sharedFileUtils()->getWritablePath(), [](const std::string& name) {
          // The file utilities answer the bare name when no search path has it.
          engine::CCFileUtils* files = engine::CCFileUtils::sharedFileUtils();
          std::string path = files->fullPathForFilename(name.c_str());
          return files->isAbsolutePath(path) && files->isFileExist(path) ? path : std::string();
      }) {}

TempManager::TempManager(std::string writablePath, SeedLocator locateSeed)
    : m_writablePath(std::move(writablePath)), m_locateSeed(std::move(locateSeed)) {
    copyToWritablePath(kGameDatabase);
    m_gameDB.open((m_writablePath + kGameDatabase).c_str());
    copyToWritablePath(kConfigDatabase);
    m_configDB.open((m_writablePath + kConfigDatabase).c_str());
}

bool TempManager::copyToWritablePath(const std::string& name) {
    std::string working = m_writablePath + name;
    std::string update = m_writablePath + engine::extension::kDownloadDirectory + "/" + name;
    if (canRead(update)) {
        const std::optional<std::string> digest = shellfiles::digestOf(update);
        std::string recorded;
        if (digest && canRead(working) &&
            engine::ccReadWholeFile(working + TempManager::kUpdateRecordSuffix, &recorded, digest->size() + 1) &&
            recorded == *digest + "\n") {
            return false;
        }
        const std::optional<std::string> data = digest ? readWhole(update) : std::nullopt;
        if (!data) {
            engine::CCLog("TempManager: cannot read the update copy of %s; keeping the working copy", name.c_str());
            return false;
        }
        // The digest of the bytes copied, should the update copy have
        // changed since it was digested.
        return putInPlace(working, *data, md5(*data));
    }
    if (canRead(working)) {
        return false;
    }
    std::string seed = m_locateSeed ? m_locateSeed(name) : std::string();
    return putInPlace(working, seed.empty() ? std::string() : readWhole(seed).value_or(std::string()), std::nullopt);
}

void TempManager::setCopyStepHookForTesting(void (*hook)(const char* step)) { s_copyStepHook = hook; }

std::string TempManager::query(const char* sql) {
    CppSQLite3Query result = m_gameDB.execQuery(sql);
    return queryToJson(result);
}

int TempManager::queryUpdate(const char* sql) { return m_gameDB.execDML(sql); }

std::string TempManager::queryConfig(const char* sql) {
    CppSQLite3Query result = m_configDB.execQuery(sql);
    return queryToJson(result);
}

int TempManager::queryUpdateConfig(const char* sql) { return m_configDB.execDML(sql); }

void declareDatabaseStores() {
    engine::declareWritableName({"the game database", TempManager::kGameDatabase, nullptr, true, true});
    engine::declareWritableName({"the configuration database", TempManager::kConfigDatabase, nullptr, true, true});
    // The records (each name followed by kUpdateRecordSuffix) decide whether
    // the saved copies are kept, so they count among the saves.
    // The declared texts are kept, not copied: the names live to the end.
    static const std::string gameRecord = std::string(TempManager::kGameDatabase) + TempManager::kUpdateRecordSuffix;
    static const std::string configRecord =
        std::string(TempManager::kConfigDatabase) + TempManager::kUpdateRecordSuffix;
    engine::declareWritableName({"the game database's update record", gameRecord.c_str(), nullptr, true});
    engine::declareWritableName({"the configuration database's update record", configRecord.c_str(), nullptr, true});
}
