// The client's list of its parts.
#include "ClientRegistration.h"

#include "AppDelegate.h"
#include "AssetsManager/AssetsRegistration.h"
#include "AudioRegistration.h"
#include "PlatformRegistration.h"
#include "SceneRegistration.h"
#include "ScriptHostRegistration.h"
#include "ShellBindingsRegistration.h"
#include "ShellRegistration.h"
#include "Studio/Armature/ArmatureRegistration.h"
#include "Studio/Components/ComponentTypes.h"
#include "Studio/GUI/WidgetTypes.h"
#include "Studio/Reader/ReaderTypes.h"
#include "network/NetworkRegistration.h"
#include "platform/RenderRegistration.h"
#include "storage/StorageRegistration.h"

namespace {

// A layer's registration may use what the ones before it registered, never
// what comes after (the readers install into the components).
constexpr ClientPart kClientParts[] = {
    // The engine: the platform, files, images, view and input; then the
    // scene (the director's stage, the alert).
    {"render", &engine::registerRender},
    {"scene", &engine::registerScene},
    // The sound engine.
    {"audio", &audio::registerAudio},
    // The extension libraries, by floor.
    {"network", &engine::extension::registerNetwork},
    {"storage", &engine::extension::registerStorage},
    {"assets", &engine::extension::registerAssets},
    {"studio_armature", &engine::extension::registerStudioArmature},
    {"studio_widgets", &engine::ui::registerStudioWidgets},
    {"studio_components", &engine::extension::registerStudioComponents},
    {"studio_reader", &engine::extension::registerStudioReader},
    // The script host and the platform services, below the shell; the
    // shell, which hands the services its reply path; the shell's script
    // API over them.
    {"script_host", &registerScriptHost},
    {"platform_services", &registerPlatformServices},
    {"shell", &registerShell},
    {"shell_bindings", &registerShellBindings},
};

} // namespace

std::span<const ClientPart> clientParts() { return kClientParts; }

void registerClient(std::span<const ClientPart> parts) {
    for (const ClientPart& part : parts) {
        part.registration();
    }
    // The root's own, as main declares its own after the list.
    declareAppDelegateSettings();
}
