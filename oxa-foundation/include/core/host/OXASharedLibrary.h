// OXASharedLibrary: the dynamic library of one module file. Opens the file,
// finds the module's entry point ProcessOXARequest and closes the file again;
// no module logic. Each module proxy owns one.
//
// The library is opened with immediate binding and its symbols kept local
// (RTLD_NOW | RTLD_LOCAL): a module's own copy of the foundation never serves
// another module or the host, and a library with an unresolved symbol fails
// to open instead of failing later in a call.
//
// Failures: a file that does not open is reported on standard error
// ("dlopen failed <path> errno <loader text>") and Load answers null; a
// library without the entry point opens, Load answers null and it stays open
// until Unload. A close the platform refuses raises UnloadFailure from Unload
// (the handle is forgotten all the same); the destructor closes silently.
// LoadFailure is raised by the caller that needed the entry point.
//
// The wrapper holds at most one reference to the library: a Load on an open
// wrapper gives back the earlier reference once the new open is done.
//
// No lock: the proxy calls Load and Unload only while no call into the
// module is in progress.
#ifndef OXASHAREDLIBRARY_H
#define OXASHAREDLIBRARY_H

#include "OXAFileSpecification.h"
#include "OXAModuleAPI.h"
#include "OXAObject.h"

class OXASharedLibrary : public OXAObject
{
public:
    class LoadFailure : public OXAException
    {
    public:
        const char* GetStringRepresentation() const override; // "Shared Library Load Failure"
    };

    class UnloadFailure : public OXAException
    {
    public:
        const char* GetStringRepresentation() const override; // "Shared Library UnLoad Failure"
    };

    // Copies the file; nothing is opened yet.
    explicit OXASharedLibrary(const OXAFileSpecification& file_i);
    OXASharedLibrary(const OXASharedLibrary&) = delete;
    OXASharedLibrary& operator=(const OXASharedLibrary&) = delete;
    ~OXASharedLibrary() override;

    // Opens the file and looks up ProcessOXARequest: the entry point, or null
    // when the file did not open (reported on standard error; the wrapper is
    // then closed) or has no such symbol (the wrapper stays open).
    OXAAPI_ProcessOXARequestProc Load();

    // Closes the library; nothing when none is open. Throws UnloadFailure
    // when the platform refuses; the wrapper is closed afterwards either way.
    void Unload();

    // The address of the named symbol of the open library; null when it has
    // none or no library is open.
    void* GetSymbolAddress(const char* symbolName_i) const;

    bool IsLoaded() const { return myLibraryHandle != nullptr; }
    // The entry point found by the last Load; null while closed.
    OXAAPI_ProcessOXARequestProc GetEntryPoint() const { return myEntryPoint; }
    const OXAFileSpecification& GetFileSpecification() const { return myFile; }

private:
    OXAFileSpecification myFile;
    void* myLibraryHandle = nullptr;
    OXAAPI_ProcessOXARequestProc myEntryPoint = nullptr;
};

#endif
