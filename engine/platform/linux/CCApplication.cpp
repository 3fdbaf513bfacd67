// CCApplication and the frame loop.
#include "platform/linux/CCApplication.h"

#include <malloc.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>

#include "platform/CCCommon.h"
#include "platform/Stage.h"
#include "platform/linux/AccelerometerSource.h"
#include "platform/linux/CCDevice.h"
#include "platform/linux/CCDirectorCaller.h"
#include "platform/linux/CCEGLView.h"
#include "platform/linux/MemoryWarnings.h"
#include "support/Checks.h"
#include "support/MainPhase.h"
#include "support/Settings.h"

namespace engine {

namespace {

// The language the device says it speaks ("de"); empty: the locale's.
const TextSetting kLanguage("device.language", "");

// The GL driver takes and frees buffers of up to several megabytes every
// frame. With the allocator's sliding thresholds the heap grows for them and
// is trimmed back after each frame, and the next frame faults the pages in
// again; fixed thresholds keep the freed memory for the next frame.
void keepFrameMemory() {
    static bool done = false;
    if (!done) {
        done = true;
        mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
        mallopt(M_TRIM_THRESHOLD, 128 * 1024 * 1024);
    }
}

} // namespace

CCApplication* CCApplication::sm_pSharedApplication = nullptr;
volatile std::sig_atomic_t CCApplication::s_quitRequested = 0;

CCApplication::CCApplication() {
    CCAssert(!sm_pSharedApplication, "");
    sm_pSharedApplication = this;
}

CCApplication::~CCApplication() {
    CCAssert(this == sm_pSharedApplication, "");
    sm_pSharedApplication = nullptr;
}

CCApplication* CCApplication::sharedApplication() {
    CCAssert(sm_pSharedApplication, "");
    return sm_pSharedApplication;
}

int CCApplication::run() {
    keepFrameMemory();
    m_nFramesRun = 0;
    m_bScreenshotWritten = false;
    m_bWindowClosed = false;
    // Only a window's run reads the machine's own sensor.
    AccelerometerSource::shared().setWindowed(!CCEGLView::sharedOpenGLView()->isHeadless());
    if (CCEGLView::sharedOpenGLView()->isHeadless()) {
        // The director's frame clock follows the fixed steps.
        if (Stage* stage = Stage::current())
            stage->setTimeSource([](cc_timeval* now) {
                const double t = CCDirectorCaller::getVirtualTime();
                const double seconds = std::floor(t);
                now->tv_sec = static_cast<long>(seconds);
                now->tv_usec = static_cast<long>(std::lround((t - seconds) * 1e6));
                if (now->tv_usec >= 1000000) {
                    now->tv_sec += 1;
                    now->tv_usec -= 1000000;
                }
            });
    }
    if (applicationDidFinishLaunching()) {
        CCDirectorCaller::sharedDirectorCaller()->startMainLoop();
        if (m_launchedHook) {
            m_launchedHook();
        }
        runFrames();
    }
    return 0;
}

void CCApplication::runFrames() {
    using Clock = std::chrono::steady_clock;
    CCEGLView* view = CCEGLView::sharedOpenGLView();
    if (!m_screenshotPath.empty()) {
        view->setFrameCaptureEnabled(true);
    }
    // The memory-pressure trigger is open while frames run.
    MemoryWarnings& memoryWarnings = MemoryWarnings::shared();
    memoryWarnings.startWatching();
    auto deadline = Clock::now();
    while (CCDirectorCaller::isRunning() && !quitRequested() && (m_nFrameLimit < 0 || m_nFramesRun < m_nFrameLimit)) {
        MainPhase::set("the window's events");
        if (!view->pollEvents()) {
            m_bWindowClosed = true;
            break;
        }
        CCDirectorCaller* caller = CCDirectorCaller::sharedDirectorCaller();
        if (view->isHeadless()) {
            // Fixed steps, no waiting: a headless run repeats exactly.
            caller->advanceVirtualTime();
        } else {
            // Sleep to the deadline; after a stall, start again from now.
            const auto frame =
                std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(caller->getFrameSeconds()));
            const auto now = Clock::now();
            if (now < deadline) {
                std::this_thread::sleep_until(deadline);
                deadline += frame;
            } else {
                deadline = now + frame;
            }
        }
        // A memory warning is served between frames, as the device's was.
        MainPhase::set("the memory warning");
        memoryWarnings.poll(MemoryWarnings::now());
        caller->doCaller();
        ++m_nFramesRun;
    }
    MainPhase::set("the frame loop's end");
    memoryWarnings.stopWatching();
    if (!m_screenshotPath.empty()) {
        m_bScreenshotWritten = view->saveCapturedFrame(m_screenshotPath);
        if (!m_bScreenshotWritten) {
            CCLog("cannot write the screenshot %s", m_screenshotPath.c_str());
        }
    }
}

void CCApplication::setAnimationInterval(double interval) {
    CCDirectorCaller::sharedDirectorCaller()->setAnimationInterval(interval);
}

ccLanguageType CCApplication::languageForCode(const std::string& locale) {
    std::string code = locale.substr(0, locale.find_first_of("_-.@"));
    static const struct {
        const char* code;
        ccLanguageType language;
    } table[] = {
        {"en", kLanguageEnglish}, {"zh", kLanguageChinese},  {"fr", kLanguageFrench},    {"it", kLanguageItalian},
        {"de", kLanguageGerman},  {"es", kLanguageSpanish},  {"nl", kLanguageDutch},     {"ru", kLanguageRussian},
        {"ko", kLanguageKorean},  {"ja", kLanguageJapanese}, {"hu", kLanguageHungarian}, {"pt", kLanguagePortuguese},
        {"ar", kLanguageArabic},
    };
    for (const auto& row : table) {
        if (code == row.code) {
            return row.language;
        }
    }
    return kLanguageEnglish;
}

ccLanguageType CCApplication::getCurrentLanguage() {
    const std::string configured = kLanguage.value();
    if (!configured.empty()) {
        return languageForCode(configured);
    }
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value && *value) {
            std::string first(value);
            // LANGUAGE is a preference list: the first entry counts.
            return languageForCode(first.substr(0, first.find(':')));
        }
    }
    return kLanguageEnglish;
}

TargetPlatform CCApplication::getTargetPlatform() { return kDeviceIdiom.value() == 1 ? kTargetIpad : kTargetIphone; }

void declareApplicationSettings() { declareSettings({&kLanguage}); }

} // namespace engine
