/*
 * Keeps the installed resource set and an optional string-table override in function-local
 * statics, and searches them linearly by id, so the first entry with a matching id wins.
 * InstallResources keeps only the address of the set it is given, so that set has to outlive every
 * lookup and every pointer the finders return.
 */
#include "platform/windows/resources.h"

#include <optional>

#include "platform/base/codepage.h"

namespace platform {

namespace {

std::optional<std::span<const StringResource>>& StringOverride() {
    static std::optional<std::span<const StringResource>> table;
    return table;
}

const ResourceSet*& Installed() {
    static const ResourceSet* resources = nullptr;
    return resources;
}

}  // namespace

void InstallResources(const ResourceSet& resources) { Installed() = &resources; }

const ResourceSet& InstalledResources() {
    // With nothing installed, every finder searches this empty set and finds nothing.
    static const ResourceSet kNone{};
    return Installed() ? *Installed() : kNone;
}

void OverrideStringTable(std::span<const StringResource> strings) { StringOverride() = strings; }
void ClearStringTableOverride() { StringOverride().reset(); }

const DialogResource* FindDialogResource(int id) {
    for (const DialogResource& d : InstalledResources().dialogs) {
        if (d.id == id) return &d;
    }
    return nullptr;
}

const IconResource* FindIconResource(int id) {
    for (const IconResource& i : InstalledResources().icons) {
        if (i.id == id) return &i;
    }
    return nullptr;
}

bool LoadStringResource(int id, std::string& cp932) {
    // An override replaces the program's table entirely, so an id missing from the override is not
    // found even when the program's table has it.
    auto strings = StringOverride() ? *StringOverride() : InstalledResources().strings;
    for (const StringResource& s : strings) {
        if (s.id == id) {
            cp932 = Cp932FromUtf8(s.textUtf8);
            return true;
        }
    }
    cp932.clear();
    return false;
}

}  // namespace platform
