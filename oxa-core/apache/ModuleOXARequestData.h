// ModuleOXARequestData: what one Apache request brings to a road of the front
// end: its CGI variables (filled by ModuleOXACore::PopulateCGIEnvironmentVariables
// when the object is made, some when first read while it lives), the names
// taken from them, the document root,
// and the body, read when a processor is given the data.
//
// Ownership: the request record is Apache's and outlives the object; the
// object lives on the road's stack for the one request. One thread.
#ifndef MODULEOXAREQUESTDATA_H
#define MODULEOXAREQUESTDATA_H

#include "ModuleOXACore.h"
#include "OXACGIEnvironmentVariables.h"
#include "OXAFolderSpecification.h"
#include "OXARequestLimits.h"
#include "OXAString.h"
#include "OXAStringID.h"

#include <memory>

struct request_rec;

// A request refused before any page or action sees it (a body that took too
// long, too many arguments): the handler answers with the status, and the
// reason goes to Apache's error log.
struct ModuleOXARequestRefused
{
    int status;
    const char* reason;
};

class ModuleOXARequestData
{
public:
    explicit ModuleOXARequestData(request_rec* request_i);
    ~ModuleOXARequestData();
    ModuleOXARequestData(const ModuleOXARequestData&) = delete;
    ModuleOXARequestData& operator=(const ModuleOXARequestData&) = delete;

    request_rec* GetRequest() const { return myRequest; }
    const OXACGIEnvironmentVariables& GetVariables() const { return *myVariables; }
    OXAString Get(OXACGIEnvironmentVariables::Variable variable_i) const { return myVariables->Get(variable_i); }
    OXAString GetScriptName() const { return Get(OXACGIEnvironmentVariables::kScriptName); }
    // The Host header with blanks, tabs, CR and LF removed at both ends.
    OXAString GetHost() const;
    // The method, letter case ignored in comparisons.
    OXAStringID GetMethod() const;
    // The request's document root; without one from the server, the folder
    // of the file that the URI maps to.
    OXAFolderSpecification GetDocumentRootFolder() const;

    // Hands the data to a processor in the order it expects: the CGI
    // variables, the request fields, the URL path arguments, then the body
    // (read here) as URL-encoded post arguments. A multipart body is parsed
    // into uploads and fields when parseMultipart_i; otherwise it is left
    // unread. Throws ModuleOXARequestRefused, before the processor gets any
    // argument, when the body is not read within the body time limit (408)
    // or the arguments and parts together number more than the limit (413).
    template <class Processor>
    void GiveTo(Processor& processor_i, bool parseMultipart_i) const;

    // What the thread keeps from one request to the next.
    struct ThreadState;

private:
    bool IsMultipart() const;
    bool IsURLEncoded() const;
    // Throws the 413 refusal when the query, the body's arguments and its
    // parts together pass the limit.
    void CheckArgumentCount(const OXAString& body_i, bool multipart_i) const;

    void ReleaseVariables();

    request_rec* myRequest;
    // Reached once: each reach of a thread's variable costs a call in a
    // shared library.
    ThreadState& myThread;
    ModuleOXACore::LaterVariables myLaterVariables;
    // The thread's reused set, or (for a request inside a request) our own.
    OXACGIEnvironmentVariables* myVariables = nullptr;
    std::unique_ptr<OXACGIEnvironmentVariables> myOwnVariables;
};

template <class Processor>
void ModuleOXARequestData::GiveTo(Processor& processor_i, bool parseMultipart_i) const
{
    // The set lives as long as this object, which outlives the processor.
    processor_i.ShareCGIEnvironmentVariables(*myVariables);
    processor_i.AddHTMLRequestFields(Get(OXACGIEnvironmentVariables::kAllHTTP));
    const bool multipart = IsMultipart();
    if (multipart && !parseMultipart_i) {
        CheckArgumentCount(OXAString(), false);
        processor_i.AddURLPathArguments(Get(OXACGIEnvironmentVariables::kQueryString));
        return;
    }
    OXAString body;
    ModuleOXACore::read_content_module(myRequest, body, OXARequestLimits::GetBodyTimeLimit());
    CheckArgumentCount(body, multipart);
    processor_i.AddURLPathArguments(Get(OXACGIEnvironmentVariables::kQueryString));
    // An empty body holds no arguments: no need to look at its type.
    if (body.IsNotEmpty())
        processor_i.AddHTMLPostArguments(body);
    if (multipart) {
        typename Processor::ArgumentList arguments;
        Processor::ParseMultipartHTMLPostArguments(body, *myVariables, processor_i.GetRegionPreferences(),
                                                   processor_i.GetRegionUploadFolderPath(), arguments);
        processor_i.SetHTMLPostArguments(arguments);
    }
}

#endif
