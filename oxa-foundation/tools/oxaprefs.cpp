// oxaprefs: reads a preferences file, prints or sets one key, writes the file.
//
//   oxaprefs FILE print [CONTAINER...] KEY
//   oxaprefs FILE set [CONTAINER...] KEY VALUE     (FILE is saved again)
//   oxaprefs FILE save [TARGET]                    (FILE is written to TARGET, or to itself)
//
// Each CONTAINER names one level below the root "OXA2": its name, then, after
// one space, its attributes as the file shows them, for example
//   oxaprefs OXA-Preferences print domains 'domain name="Default Domain"' validDomains
// The file is read and written through the same code as the server's, so a
// file that the server wrote is saved again byte for byte.
//
// Exit status: 0 done; 1 the file could not be read or saved, or the
// container or key does not exist (set adds a missing key, not containers);
// 2 wrong arguments.
#include "OXAPreferencesFile.h"

#include <cstdio>
#include <cstring>
#include <exception>

namespace {

int Usage()
{
    std::fprintf(stderr, "usage: oxaprefs FILE print [CONTAINER...] KEY\n"
                         "       oxaprefs FILE set [CONTAINER...] KEY VALUE\n"
                         "       oxaprefs FILE save [TARGET]\n");
    return 2;
}

// The container that the CONTAINER arguments name, or null (reported).
OXAPreferencesContainer* FindContainer(OXAPreferencesContainer& root_i, char** names_i, int count_i)
{
    OXAPreferencesContainer* container = &root_i;
    for (int i = 0; i < count_i; ++i) {
        const OXAString level(names_i[i]);
        OXAString name = level;
        OXAString attributes;
        OXAUInt32 space = 0;
        if (level.Find(' ', 0, kOXAToEnd, 0, space)) {
            name = level.GetSubstring(0, space);
            attributes = level.GetSubstring(space + 1, kOXAToEnd);
        }
        container = container->FindContainer(OXAStringID(name, kOXAIgnoreCase), attributes);
        if (!container) {
            std::fprintf(stderr, "oxaprefs: no container \"%s\"\n", names_i[i]);
            return nullptr;
        }
    }
    return container;
}

int Run(int argc, char** argv)
{
    if (argc < 3)
        return Usage();
    const OXAFileSpecification file{OXAString(argv[1])};
    const char* command = argv[2];
    char** rest = argv + 3;
    const int restCount = argc - 3;

    OXAPreferences preferences;
    if (!OXAPreferencesFile::Load(preferences, file)) {
        std::fprintf(stderr, "oxaprefs: cannot read the preferences file \"%s\"\n", argv[1]);
        return 1;
    }

    if (std::strcmp(command, "save") == 0) {
        if (restCount > 1)
            return Usage();
        const OXAFileSpecification target{OXAString(restCount == 1 ? rest[0] : argv[1])};
        if (!OXAPreferencesFile::Save(preferences, target)) {
            std::fprintf(stderr, "oxaprefs: cannot save \"%s\"\n", target.GetPath().GetCStringAccess());
            return 1;
        }
        return 0;
    }

    const bool set = std::strcmp(command, "set") == 0;
    if (!set && std::strcmp(command, "print") != 0)
        return Usage();
    const int containerCount = restCount - (set ? 2 : 1);
    if (containerCount < 0)
        return Usage();
    OXAPreferencesContainer* container = FindContainer(preferences.GetRootContainer(), rest, containerCount);
    if (!container)
        return 1;
    const OXAStringID key(rest[containerCount], kOXAIgnoreCase);

    if (set) {
        container->GetItem(key, "")->SetValue(rest[containerCount + 1]);
        if (!OXAPreferencesFile::Save(preferences, file)) {
            std::fprintf(stderr, "oxaprefs: cannot save \"%s\"\n", argv[1]);
            return 1;
        }
        return 0;
    }

    const OXAPreferencesItem* item = container->FindItem(key);
    if (!item) {
        std::fprintf(stderr, "oxaprefs: no key \"%s\"\n", rest[containerCount]);
        return 1;
    }
    OXAString value;
    item->GetValue(value);
    std::fwrite(value.GetCStringAccess(), 1, value.GetLength(), stdout);
    std::fputc('\n', stdout);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    try {
        return Run(argc, argv);
    } catch (const OXAException& exception) {
        std::fprintf(stderr, "oxaprefs: %s\n", exception.GetStringRepresentation());
    } catch (const std::exception& exception) {
        std::fprintf(stderr, "oxaprefs: %s\n", exception.what());
    }
    return 1;
}
