/*
 * Reads, checks and applies the identity options: icon, version information with its properties,
 * and the administrator execution level. takeIdentityOption takes one argument at a time into a
 * StubIdentity. checkIdentity runs once the whole command line is known, and applyIdentity then
 * edits the stub's resource tree through changeResources.
 */
#include "stub_identity.h"
#include "build_error.h"
#include "option_value.h"
#include "icon_file.h"
#include "resource_section.h"
#include <string.h>

static const char AS_INVOKER[] = "level=\"asInvoker\"";
static const char REQUIRE_ADMINISTRATOR[] = "level=\"requireAdministrator\"";

bool takeIdentityOption(int argc, char** argv, int& i, StubIdentity& identity)
{
    // Scratch value for --property, parsed into a name and value pair.
    std::string value;
    // --admin takes no value; the other options read theirs through takeValue.
    if (std::string(argv[i]) == "--admin") identity.admin = true;
    else if (takeValue(argc, argv, i, "--icon", identity.iconPath)) {}
    else if (takeValue(argc, argv, i, "--file-version", identity.fileVersion)) {}
    else if (takeValue(argc, argv, i, "--product-version", identity.productVersion)) {}
    else if (takeValue(argc, argv, i, "--property", value)) identity.properties.push_back(parseProperty(value));
    else return false;
    return true;
}

void checkIdentity(const StubIdentity& identity)
{
    if (identity.fileVersion.empty() && (!identity.productVersion.empty() || !identity.properties.empty()))
        throw BuildError("--product-version and --property need --file-version: the version information carries both");
    // Parsed only to report a malformed version early; the result is discarded.
    if (!identity.fileVersion.empty()) parseFileVersion(identity.fileVersion, "--file-version");
    if (!identity.productVersion.empty()) parseFileVersion(identity.productVersion, "--product-version");
    // Pairwise name comparison; --property A=1 --property A=2 throws on the second.
    for (size_t i = 0; i < identity.properties.size(); ++i)
        for (size_t k = 0; k < i; ++k)
            if (identity.properties[i].first == identity.properties[k].first)
                throw BuildError("--property " + identity.properties[i].first + " is given twice");
}

static void requireAdministrator(ResourceTree& tree)
{
    auto manifests = tree.find(RT_MANIFEST_TYPE);
    if (manifests == tree.end() || manifests->second.empty())
        throw BuildError("--admin: the stub has no manifest to ask for administrator rights in");
    // Only the first manifest name is used, but each of its languages is rewritten. Every one must
    // contain the asInvoker level, and only its first occurrence is replaced.
    for (auto& language : manifests->second.begin()->second) {
        std::string text(language.second.begin(), language.second.end());
        size_t at = text.find(AS_INVOKER);
        if (at == std::string::npos)
            throw BuildError("--admin: the stub's manifest does not ask for the asInvoker level");
        text.replace(at, strlen(AS_INVOKER), REQUIRE_ADMINISTRATOR);
        language.second.assign(text.begin(), text.end());
    }
}

void applyIdentity(StubImage& stub, const StubIdentity& identity)
{
    // With none of the three options set, the resource section is left untouched. A product
    // version or properties given alone are already refused by checkIdentity.
    if (identity.iconPath.empty() && identity.fileVersion.empty() && !identity.admin) return;
    changeResources(stub, [&](ResourceTree& tree) {
        if (!identity.iconPath.empty()) replaceIcons(tree, readIconFile(identity.iconPath));
        if (!identity.fileVersion.empty()) {
            VersionInfo info;
            info.fileVersion = parseFileVersion(identity.fileVersion, "--file-version");
            info.productVersion = identity.productVersion.empty()
                                      ? info.fileVersion
                                      : parseFileVersion(identity.productVersion, "--product-version");
            info.properties = identity.properties;
            // Every existing version resource is removed, under any name or language, before a
            // single one is stored at name 1, language 0.
            tree.erase(RT_VERSION_TYPE);
            tree[RT_VERSION_TYPE][1][0] = makeVersionInfo(info);
        }
        if (identity.admin) requireAdministrator(tree);
    });
}
