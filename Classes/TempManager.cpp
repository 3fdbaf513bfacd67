#include "TempManager.h"

#include "AssetsManager/AssetsManager.h"
#include "QueryJson.h"
#include "ShellFiles.h"
#include "ShellRegistration.h"
#include "platform/CCCommon.h"
#include "platform/CCFileUtils.h"
#include "platform/linux/WritableNames.h"

#include <optional>

using shellfiles::canRead;
using shellfiles::readWhole;
using shellfiles::replaceFile;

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
    std::optional<std::string> data;
    if (canRead(update)) {
        data = readWhole(update);
    } else if (canRead(working)) {
        return false;
    } else {
        std::string seed = m_locateSeed ? m_locateSeed(name) : std::string();
        data = seed.empty() ? std::string() : readWhole(seed).value_or(std::string());
    }
    if (!data) {
        engine::CCLog("TempManager: cannot read the update copy of %s; keeping the working copy", name.c_str());
        return false;
    }
    if (!replaceFile(working, *data)) {
        engine::CCLog("TempManager: cannot write %s", working.c_str());
        return false;
    }
    return true;
}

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
}
