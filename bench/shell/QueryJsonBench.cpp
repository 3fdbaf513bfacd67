// A 10,000-row, 10-column result set of an encrypted database turned into
// the JSON text the scripts get, against a bare step loop that only reads
// every column's text on the same file: the difference is what the wrapper
// and the JSON writer cost on top of the page decryption both pay.
#include "CppSQLite3DB.h"
#include "QueryJson.h"
#include "support/Settings.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

const char* const kBenchPassphrase = "Bn3Ch7Mk2Pq9Rs4Tv8Wx1Yz6Ab5Cd0Ef3Gh7Ij2Kl9Mn4Op8Qr1St6Uv5Wx0Yz";
constexpr int kRows = 10000;

// The database file, made once per process.
const std::string& benchDatabase() {
    static const std::string path = [] {
        std::string dir = (std::filesystem::temp_directory_path() / "velmo-bench-query-XXXXXX").string();
        if (!mkdtemp(dir.data())) {
            std::abort();
        }
        std::string file = dir + "/bench.db";
        engine::Settings::shared().set(CppSQLite3DB::kPassphraseSetting, kBenchPassphrase);
        CppSQLite3DB db;
        db.open(file.c_str());
        db.execDML("CREATE TABLE t(c0 INTEGER, c1 TEXT, c2 REAL, c3 TEXT, c4 INTEGER, c5 TEXT, c6 TEXT, c7 INTEGER, "
                   "c8 TEXT, c9 TEXT)");
        db.execDML("BEGIN");
        for (int i = 0; i < kRows; ++i) {
            std::string row = "INSERT INTO t VALUES(" + std::to_string(i) + ", 'name " + std::to_string(i) +
                              "', 1.5, 'a \"quoted\" text', -7, 'line\\nbreak', NULL, 42, 'caf\xc3\xa9', 'tail')";
            db.execDML(row.c_str());
        }
        db.execDML("COMMIT");
        return file;
    }();
    return path;
}

void BM_QueryToJson(benchmark::State& state) {
    const std::string& file = benchDatabase();
    CppSQLite3DB db;
    db.open(file.c_str());
    size_t bytes = 0;
    for (auto _ : state) {
        CppSQLite3Query query = db.execQuery("SELECT * FROM t");
        std::string json = queryToJson(query);
        bytes = json.size();
        benchmark::DoNotOptimize(json.data());
    }
    state.counters["rows/s"] =
        benchmark::Counter(static_cast<double>(kRows), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["json_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_QueryToJson)->Unit(benchmark::kMillisecond);

void BM_BareStepLoop(benchmark::State& state) {
    const std::string& file = benchDatabase();
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    sqlite3_key(db, kBenchPassphrase, static_cast<int>(std::string(kBenchPassphrase).size()));
    for (auto _ : state) {
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db, "SELECT * FROM t", -1, &stmt, nullptr);
        size_t seen = 0;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            for (int c = 0; c < 10; ++c) {
                const unsigned char* text = sqlite3_column_text(stmt, c);
                seen += text ? 1 : 0;
            }
        }
        sqlite3_finalize(stmt);
        benchmark::DoNotOptimize(seen);
    }
    sqlite3_close(db);
    state.counters["rows/s"] =
        benchmark::Counter(static_cast<double>(kRows), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_BareStepLoop)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
