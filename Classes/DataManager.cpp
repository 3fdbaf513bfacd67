// The hero-data database (see DataManager.h).
#include "DataManager.h"

#include "ShellRegistration.h"

#include "CppSQLite3Exception.h"
#include "QueryJson.h"
#include "ShellFiles.h"
#include "VNativeUtils.h"
#include "md5.h"

#include "platform/CCCommon.h"
#include "platform/CCFileUtils.h"
#include "platform/linux/WritableNames.h"
#include "support/Settings.h"

#include <cctype>
#include <cstdio>

namespace {

const engine::SecretSetting kKeyPart1(DataManager::kKeyPartSettings[0]);
const engine::SecretSetting kKeyPart2(DataManager::kKeyPartSettings[1]);
const engine::SecretSetting kKeyPart3(DataManager::kKeyPartSettings[2]);

// Works on its own copy of the text, so the caller's string stays as it was. The cast to unsigned
// char is needed because toupper is undefined for negative char values.
std::string upper(std::string text) {
    for (char& c : text) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return text;
}

} // namespace

// Built on the first call and never deleted. The null test takes no lock, so it relies on the
// main-thread rule.
DataManager* DataManager::getInstance() {
    static DataManager* instance = nullptr;
    if (!instance) {
        instance = new DataManager();
    }
    return instance;
}

DataManager::DataManager()
    : DataManager(VNativeUtils::getDocumentPath(), [](const std::string& name) {
          engine::CCFileUtils* files = engine::CCFileUtils::sharedFileUtils();
          std::string path = files->fullPathForFilename(name.c_str());
          // A result that is relative or names no file becomes the empty string, which copyFile
          // reads as "no seed".
          return files->isAbsolutePath(path) && files->isFileExist(path) ? path : std::string();
      }) {}

DataManager::DataManager(std::string documentPath, SeedLocator locateSeed)
    : m_documentPath(std::move(documentPath)), m_locateSeed(std::move(locateSeed)) {}

DataManager::~DataManager() = default;

std::string DataManager::databaseName(int first, int second, int third) {
    // std::to_string: any int fits, whatever its length.
    return upper(
        md5("HERO_DATA_" + std::to_string(first) + "_" + std::to_string(second) + "_" + std::to_string(third)));
}

bool DataManager::isDatabaseName(const std::string& name) {
    return name.size() == 32 && name.find_first_not_of("0123456789ABCDEF") == std::string::npos;
}

// The first number plays no part, so 1, 2, 3 and 9, 2, 3 both start from data_2_3.velmo but live
// in two database files.
std::string DataManager::seedName(int second, int third) {
    return "data_" + std::to_string(second) + "_" + std::to_string(third) + ".velmo";
}

std::string DataManager::derivedKey() {
    std::string joined;
    // The joining order is part of the key: swapping two different parts gives another K, which
    // existing databases do not open with.
    for (const engine::SecretSetting* setting : {&kKeyPart1, &kKeyPart2, &kKeyPart3}) {
        const auto part = setting->value();
        // One unset part empties the whole result, so no key is ever made from fewer parts; init
        // turns the empty result into an exception.
        if (!part || part->empty()) {
            return std::string();
        }
        joined += *part;
    }
    return upper(md5(joined));
}

bool DataManager::isFileExist(const std::string& name) const { return shellfiles::canRead(m_documentPath + name); }

// The manager's own lines go to standard output, each with its line end so
// that it does not run into the next line of the log.
void DataManager::copyFile(const std::string& name) {
    // Reads m_numbers, not name, so init stores the numbers before it calls this.
    std::string seed = m_locateSeed ? m_locateSeed(seedName(m_numbers[1], m_numbers[2])) : std::string();
    std::printf("Copy DB File:%s\n", seed.c_str());
    std::fflush(stdout);
    // Without a readable seed the data is empty, and a file is still written from it.
    std::string data = seed.empty() ? std::string() : shellfiles::readWhole(seed).value_or(std::string());
    if (!shellfiles::replaceFile(m_documentPath + name, data)) {
        engine::CCLog("DataManager: cannot write %s", (m_documentPath + name).c_str());
    }
}

// The flag is cleared first and set last, so an early return or an exception leaves query and
// queryUpdate giving their fallback answers.
void DataManager::init(int first, int second, int third) {
    m_numbers[0] = first;
    m_numbers[1] = second;
    m_numbers[2] = third;
    // The earlier connection goes before a new one is made.
    m_initialised = false;
    m_db.reset();
    const std::string name = databaseName(first, second, third);
    // An existing database is never overwritten by its seed, which keeps the data already written
    // to it.
    if (!isFileExist(name)) {
        copyFile(name);
    }
    // copyFile returns no result, so the file itself is tested again. This failure returns without
    // an exception; callers see it through isInitialised.
    if (!isFileExist(name)) {
        std::printf("Copy Data File Failed\n");
        std::fflush(stdout);
        return;
    }
    const std::string key = derivedKey();
    if (key.empty()) {
        throw CppSQLite3Exception(CPPSQLITE_ERROR, "Hero-data key not set");
    }
    // Held locally until it is open and keyed: if either step throws, the connection is freed here
    // and m_db stays null.
    auto db = std::make_unique<CppSQLite3DB>();
    db->open((m_documentPath + name).c_str());
    // The key has to come before any statement that reads the database. K holds only hex digits,
    // so it cannot end the quoted text early.
    db->execDML(("PRAGMA key = '" + key + "';").c_str());
    m_db = std::move(db);
    m_initialised = true;
}

std::string DataManager::query(const char* sql) {
    // The flag is true only while m_db is set, so this test also guards the pointer used below.
    if (!m_initialised) {
        std::printf("Data Not Inited\n");
        std::fflush(stdout);
        return "[]";
    }
    CppSQLite3Query result = m_db->execQuery(sql);
    return queryToJson(result);
}

int DataManager::queryUpdate(const char* sql) {
    if (!m_initialised) {
        std::printf("Data Not Inited\n");
        std::fflush(stdout);
        return 0;
    }
    return m_db->execDML(sql);
}

void declareHeroDataSettings() { engine::declareSettings({&kKeyPart1, &kKeyPart2, &kKeyPart3}); }

void declareHeroDataStores() {
    // File names are hashes of numbers chosen at run time, so they are matched by their form
    // through isDatabaseName.
    engine::declareWritableName({"a hero-data database", nullptr, &DataManager::isDatabaseName, true, true});
}
