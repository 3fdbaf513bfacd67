// Compiles every ".js" file below the given files and directories, without
// running anything, and lists each syntax error as "file:line: message".
// Game scripts written for an older script engine may use syntax this one
// refuses; run this on a game's script directory before shipping it.
//
// Usage: velmo_script_check PATH...   (exit 1 when any file has an error,
// 2 when a path does not exist or none is given; --help prints the usage)
#include "ScriptingCore.h"

#include <js/CompilationAndEvaluation.h>
#include <js/ErrorReport.h>
#include <js/Exception.h>
#include <js/SourceText.h>
#include <jsapi.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

void collect(const fs::path& path, std::vector<fs::path>* files) {
    std::error_code ec;
    if (fs::is_regular_file(path, ec)) {
        files->push_back(path);
        return;
    }
    for (fs::recursive_directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->is_regular_file(ec) && it->path().extension() == ".js") {
            files->push_back(it->path());
        }
    }
}

// Prints the pending compile error; true when there was one.
bool reportCompileError(JSContext* cx, const std::string& file) {
    JS::ExceptionStack stack(cx);
    if (!JS::StealPendingExceptionStack(cx, &stack)) {
        printf("%s:0: the file could not be compiled\n", file.c_str());
        return true;
    }
    JS::ErrorReportBuilder builder(cx);
    if (!builder.init(cx, stack, JS::ErrorReportBuilder::NoSideEffects) || !builder.report()) {
        printf("%s:0: the file could not be compiled\n", file.c_str());
        JS_ClearPendingException(cx);
        return true;
    }
    printf("%s:%u: %s\n", file.c_str(), builder.report()->lineno, builder.toStringResult().c_str());
    JS_ClearPendingException(cx);
    return true;
}

// Compiles each file in the host's global; the number of files with errors.
int checkAll(ScriptingCore* core, const std::vector<fs::path>& files) {
    JSContext* cx = core->getGlobalContext();
    JS::RootedObject global(cx, core->getGlobalObject());
    JSAutoRealm realm(cx, global);
    int errors = 0;
    for (const fs::path& path : files) {
        std::ifstream in(path, std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (text.size() >= 3 && text.compare(0, 3, "\xEF\xBB\xBF") == 0) {
            text.erase(0, 3);
        }
        std::string name = path.string();
        JS::CompileOptions options(cx);
        options.setFileAndLine(name.c_str(), 1);
        JS::SourceText<mozilla::Utf8Unit> source;
        if (!source.init(cx, text.data(), text.size(), JS::SourceOwnership::Borrowed)) {
            errors += reportCompileError(cx, name);
            continue;
        }
        JS::RootedScript script(cx, JS::Compile(cx, options, source));
        if (!script) {
            errors += reportCompileError(cx, name);
        }
    }
    return errors;
}

void usage(FILE* to, const char* program) {
    fprintf(to,
            "usage: %s PATH...\n"
            "Compiles every .js file below each PATH (a file or a directory) without running it,\n"
            "and lists each syntax error as FILE:LINE: MESSAGE.\n"
            "Exit code: 0 when no file has a syntax error, 1 when one has, 2 when a PATH does\n"
            "not exist or none is given (nothing is checked then).\n",
            program);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        usage(stderr, argv[0]);
        return 2;
    }
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--help" || std::string(argv[i]) == "-h") {
            usage(stdout, argv[0]);
            return 0;
        }
    }
    // A path that is not there is a typo a check must not pass: every one is
    // named, and nothing is checked.
    bool missing = false;
    for (int i = 1; i < argc; ++i) {
        std::error_code ec;
        if (!fs::exists(argv[i], ec)) {
            fprintf(stderr, "%s: %s does not exist\n", argv[0], argv[i]);
            missing = true;
        }
    }
    if (missing) {
        return 2;
    }
    std::vector<fs::path> files;
    for (int i = 1; i < argc; ++i) {
        collect(argv[i], &files);
    }
    std::sort(files.begin(), files.end());

    ScriptingCore* core = ScriptingCore::getInstance();
    core->start();
    int errors = checkAll(core, files);
    printf("%zu files checked, %d with syntax errors\n", files.size(), errors);
    delete core;
    return errors == 0 ? 0 : 1;
}
