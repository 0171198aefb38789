#include "timeline/ExtensionSandbox.h"

#include "platform/foundation/Bundle.h"
#include "platform/foundation/CreateDirectory.h"
#include "platform/sandbox/SystemFolders.h"
#include "store/Store.h"

namespace tavrinel {
namespace {

constexpr const char* actionsFolder = "actions";

std::filesystem::path runningExecutableFolder() {
    std::error_code error;
    return std::filesystem::read_symlink("/proc/self/exe", error).parent_path();
}

}  // namespace

sandbox::Rules extensionSandboxRules(const std::optional<std::filesystem::path>& groupContainer,
                                     const std::filesystem::path& executableFolder,
                                     const std::optional<std::filesystem::path>& resourceFolder) {
    sandbox::Rules rules;
    rules.readable = sandbox::systemReadableFolders();
    rules.readable.push_back(executableFolder);
    if (resourceFolder) {
        rules.readable.push_back(*resourceFolder);
    }
    if (groupContainer) {
        rules.readable.push_back(*groupContainer);
        rules.writable.push_back(*groupContainer / actionsFolder);
    }
    // Decoders that print about damaged pictures are pointed at /dev/null while they decode.
    rules.writable.push_back("/dev/null");
    rules.denyNetwork = true;
    return rules;
}

sandbox::Outcome sandboxExtension() {
    auto container = Store::root();
    if (container) {
        // When this fails the rule is skipped and sending an action fails quietly, as it
        // would have anyway.
        (void)foundation::createDirectoryWithIntermediates(*container / actionsFolder);
    }
    return sandbox::restrictSelf(extensionSandboxRules(container, runningExecutableFolder(),
                                                       foundation::Bundle::main().resourcePath()));
}

}  // namespace tavrinel
