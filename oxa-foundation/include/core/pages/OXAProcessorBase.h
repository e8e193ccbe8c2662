// OXAProcessorBase: everything the engine knows about one HTTP request, and
// the common base of the request processors (web pages, module actions,
// administration pages). The front end makes one per request on its stack,
// fills it in this order, asks for the processed stream and delivers it:
//   1. SetCGIEnvironmentVariables;
//   2. AddHTMLRequestFields with the CGI variable ALL_HTTP;
//   3. AddURLPathArguments with QUERY_STRING;
//   4. AddHTMLPostArguments with the body (reads the field CONTENT_TYPE, so
//      the request fields come first);
//   5. for a multipart page post, ParseMultipartHTMLPostArguments into a
//      fresh list, then SetHTMLPostArguments with it.
//
// Names of arguments and fields are case-insensitive identifiers that keep
// the name as written. The argument lists keep duplicates in the order of
// arrival; the request fields hold one value per name (the last line of a
// repeated header wins). Malformed header lines, query pieces and form
// pieces are skipped without a message.
//
// The processor owns its request's database manager; the core, the
// preferences, the domain and region preferences and the module host are
// references and must outlive it. One thread: the one serving the request.
//
// Failures: GetDataFolderPath passes on what the support folder 'Data'
// throws, throws OXAFileSystemItem::IsNotAFolder when a file stands where a
// data folder should be, and OXAFolderSpecification::ItemNotFound for a
// custom folder name that is not a plain name (empty, ".", "..", or holding
// "/" or NUL). A folder that cannot be made is not reported.
#ifndef OXAPROCESSORBASE_H
#define OXAPROCESSORBASE_H

#include "OXACGIEnvironmentVariables.h"
#include "OXADatabaseManager.h"
#include "OXAFolderSpecification.h"
#include "OXAObject.h"
#include "OXAString.h"
#include "OXAStringID.h"
#include "OXAStringUtility.h"
#include "OXATypes.h"
#include "TOXADictionary.h"
#include "TOXANameValuePairList.h"

#include <memory>

class OXACore;
class OXADomainPreferences;
class OXAModuleHost;
class OXAPreferences;
class OXARegionPreferences;

class OXAProcessorBase : public OXAObject
{
public:
    typedef TOXANameValuePairList<OXAStringID, OXAString> ArgumentList;
    typedef TOXADictionary<OXAStringID, OXAString> RequestFieldDictionary;

    static constexpr char kURLPathArgumentStreamDelimiter[] = "&";
    static constexpr char kHTMLPostArgumentStreamDelimiter[] = "&";

    // The header fields the engine reads, each standing for the name it is
    // stored under.
    typedef OXAFourCharCode HTMLRequestField;
    static constexpr HTMLRequestField kAcceptEncodingField = OXA_FCC("AEnc");  // ACCEPT_ENCODING
    static constexpr HTMLRequestField kAcceptLanguageField = OXA_FCC("ALan");  // ACCEPT_LANGUAGE
    static constexpr HTMLRequestField kAcceptField = OXA_FCC("Acpt");          // ACCEPT
    static constexpr HTMLRequestField kAuthorizationField = OXA_FCC("Auth");   // AUTHORIZATION
    static constexpr HTMLRequestField kContentLengthField = OXA_FCC("CLen");   // CONTENT_LENGTH
    static constexpr HTMLRequestField kContentTypeField = OXA_FCC("CTyp");     // CONTENT_TYPE
    static constexpr HTMLRequestField kConnectionField = OXA_FCC("Conn");      // CONNECTION
    static constexpr HTMLRequestField kCookieField = OXA_FCC("Cook");          // COOKIE
    static constexpr HTMLRequestField kRefererField = OXA_FCC("Refr");         // REFERER
    static constexpr HTMLRequestField kUserAgentField = OXA_FCC("UsrA");       // USER_AGENT
    static constexpr HTMLRequestField kVirtualHostField = OXA_FCC("VHst");     // HOST

    // The depth and last folder of a data folder path.
    typedef OXAFourCharCode DataFolderType;
    static constexpr DataFolderType kDomainDataFolder = OXA_FCC("Domn");   // the domain folder
    static constexpr DataFolderType kRegionDataFolder = OXA_FCC("Regn");   // the region folder in it
    static constexpr DataFolderType kDatabaseDataFolder = OXA_FCC("Dbas"); // "DB" in the region folder
    static constexpr DataFolderType kFMDataFolder = OXA_FCC("FlMl");       // "FM" in the region folder
    static constexpr DataFolderType kCustomDataFolder = OXA_FCC("Cstm");   // a named folder in it

    // The leading part of domain and region folder names, in bytes.
    static constexpr OXAUInt32 kDataFolderNameLength = 20;
    // Bytes read from standard input at a time.
    static constexpr OXAUInt32 kStandardInputReadSize = 512;

    OXAProcessorBase(OXACore& core_i, OXAPreferences& preferences_i, OXADomainPreferences& domain_i,
                     OXARegionPreferences& region_i, OXAModuleHost& moduleHost_i,
                     const OXAFolderSpecification& engineFolder_i, const OXAFolderSpecification& webServerRoot_i,
                     const OXAStringID& requestMethod_i, OXAUInt32 languageCode_i);
    OXAProcessorBase(const OXAProcessorBase&) = delete;
    OXAProcessorBase& operator=(const OXAProcessorBase&) = delete;
    ~OXAProcessorBase() override;

    // The complete response text.
    virtual OXAString GetProcessedStream() = 0;
    // Delivers the stream to the client.
    virtual bool SendStreamToDestination(const OXAString& stream_i) = 0;
    // A fault in the page its builder should see (one line, no line ends):
    // the core's main log as a warning here; a web server's front end puts
    // it into the server's own log with the time and the request.
    virtual void LogPageProblem(const OXAString& message_i);

    // CGI variables ----------------------------------------------------------
    void SetCGIEnvironmentVariables(const OXACGIEnvironmentVariables& variables_i);
    // The set is read where it is instead of copied: it must stay unchanged
    // and outlive the processor (the front end's set of the request). A
    // later SetCGIEnvironmentVariable changes a copy.
    void ShareCGIEnvironmentVariables(const OXACGIEnvironmentVariables& variables_i)
    {
        myOwnCGIVariables.reset();
        myCGIVariables = &variables_i;
    }
    void SetCGIEnvironmentVariable(OXACGIEnvironmentVariables::Variable variable_i, const OXAString& value_i);
    // Empty when absent.
    OXAString GetCGIEnvironmentVariable(OXACGIEnvironmentVariables::Variable variable_i) const
    {
        return myCGIVariables->Get(variable_i);
    }
    const OXACGIEnvironmentVariables& GetCGIEnvironmentVariables() const { return *myCGIVariables; }

    // Request fields ---------------------------------------------------------
    // Reads one header per line ("name : value" or "name:value"); the name
    // loses a leading "HTTP_", is upper-cased with "-" turned into "_".
    void AddHTMLRequestFields(const OXAString& allHTTP_i);
    // Empty when absent (or for a code that names no field).
    OXAString GetHTMLRequestFieldValue(HTMLRequestField field_i) const;
    // The field stored under that name (any letter case); empty when absent.
    OXAString GetHTMLRequestFieldValue(const OXAString& name_i) const;
    const RequestFieldDictionary& GetHTMLRequestFields() const;

    // Query arguments --------------------------------------------------------
    // Pieces between "&" with a non-empty value after the first "="; the
    // value is URL-decoded, the name is not.
    void AddURLPathArguments(const OXAString& queryString_i);
    // The occurrence-th value of that name (any letter case); false, the
    // output untouched, when there are fewer.
    bool GetURLPathArgument(const OXAString& name_i, OXAUInt32 occurrence_i, OXAString& value_o) const;
    bool GetURLPathArgument(const OXAString& name_i, OXAString& value_o) const
    {
        return GetURLPathArgument(name_i, 0, value_o);
    }
    // The argument at that position, its name as written.
    bool GetURLPathArgument(OXAUInt32 index_i, OXAString& name_o, OXAString& value_o) const;
    OXAUInt32 GetURLPathArgumentCount() const { return myURLPathArguments.GetEntryCount(); }

    // Post arguments ---------------------------------------------------------
    // Only for a CONTENT_TYPE field that begins with
    // "application/x-www-form-urlencoded": as the query, but names are
    // decoded too.
    void AddHTMLPostArguments(const OXAString& body_i);
    void SetHTMLPostArguments(const ArgumentList& arguments_i) { myPostArguments = arguments_i; }
    bool GetHTMLPostArgument(const OXAString& name_i, OXAUInt32 occurrence_i, OXAString& value_o) const;
    bool GetHTMLPostArgument(const OXAString& name_i, OXAString& value_o) const
    {
        return GetHTMLPostArgument(name_i, 0, value_o);
    }
    bool GetHTMLPostArgument(OXAUInt32 index_i, OXAString& name_o, OXAString& value_o) const;
    OXAUInt32 GetHTMLPostArgumentCount() const { return myPostArguments.GetEntryCount(); }

    // Multipart form posts (CGI variable CONTENT_TYPE beginning with
    // "multipart/form-data" and naming a boundary): the form fields and the
    // accepted uploads are appended to the list. An upload is accepted only
    // from a client address (REMOTE_ADDR) that the region's address rules
    // allow (no rules: nobody), with a file name that one of the region's
    // patterns matches and a size within the region's limit; it is saved in
    // uploadFolder_i.
    static void ParseMultipartHTMLPostArguments(const OXAString& body_i,
                                                const OXACGIEnvironmentVariables& variables_i,
                                                const OXARegionPreferences& region_i,
                                                const OXAString& uploadFolder_i, ArgumentList& arguments_io);
    // The same for a body read piece by piece (CONTENT_LENGTH bytes, none
    // when it is 0) through the reader; pending_io collects what was read.
    static void ParseMultipartHTMLPostArguments(OXAStringUtility::MultipartReadProc readProc_i, void* context_i,
                                                OXAString& pending_io,
                                                const OXACGIEnvironmentVariables& variables_i,
                                                const OXARegionPreferences& region_i,
                                                const OXAString& uploadFolder_i, ArgumentList& arguments_io);
    // The folder a region's uploads go to: the web-server root, the region's
    // path and its upload path, with "." and ".." segments dropped, ending
    // in "/".
    OXAString GetRegionUploadFolderPath() const;

    // Reads a URL-encoded body from standard input as a CGI program does:
    // the environment's CONTENT_LENGTH bytes, when the request field
    // CONTENT_TYPE is URL-encoded. Answers the bytes appended to body_o.
    OXAUInt32 read_content_stdin(OXAString& body_o);

    // Data folders -----------------------------------------------------------
    // Inside the support folder 'Data': the domain folder, the region folder
    // inside it and the last folder the type asks for, each made when
    // missing; the path ends in "/". Folder names are the name (blanks
    // dropped, "/" turned into "_", cut to kDataFolderNameLength bytes)
    // followed by the decimal case-insensitive identifier of the full name.
    OXAString GetDataFolderPath(const OXAString& domainName_i, const OXAString& regionPath_i,
                                DataFolderType type_i, const OXAString& customFolderName_i);
    OXAString GetDataFolderPath(const OXADomainPreferences& domain_i, const OXARegionPreferences& region_i,
                                DataFolderType type_i);
    OXAString GetDataFolderPath(const OXADomainPreferences& domain_i, const OXARegionPreferences& region_i,
                                const OXAString& customFolderName_i);
    // Whether a custom folder name stays one folder inside the region's
    // (not empty, ".", "..", and without "/" or NUL); services answer 'MNAu'
    // for the others rather than catching the throw.
    static bool IsDataFolderName(const OXAString& name_i);
    // The folder name a domain name or region path gets (see above).
    static OXAString GetDataFolderName(const OXAString& name_i);

    // Other state ------------------------------------------------------------
    // The global administrator's user name and deciphered password.
    void GetServerAdminUserPass(OXAString& user_o, OXAString& password_o) const;
    OXADatabaseManager& GetDatabaseManager() { return myDatabaseManager; }
    OXAFolderSpecification GetWebServerRootFolderSpecification() const { return myWebServerRootFolder; }
    OXAFolderSpecification GetEngineFolderSpecification() const { return myEngineFolder; }
    // OXACore::DisplayMessage with flags 0.
    void DisplayWebServerMessage(const OXAString& message_i) const;

    OXACore& GetCore() const { return myCore; }
    OXAModuleHost& GetModuleHost() const { return myModuleHost; }
    OXAPreferences& GetPreferences() const { return myPreferences; }
    OXADomainPreferences& GetDomainPreferences() const { return myDomainPreferences; }
    OXARegionPreferences& GetRegionPreferences() const { return myRegionPreferences; }
    const OXAStringID& GetRequestMethod() const { return myRequestMethod; }
    OXAUInt32 GetLanguageCode() const { return myLanguageCode; }

private:
    static void AddHTMLRequestFields(const OXAString& allHTTP_i, RequestFieldDictionary& fields_io);
    // Appends the name=value pieces of text_i; names are decoded when asked.
    static void AddArguments(const OXAString& text_i, bool decodeNames_i, ArgumentList& arguments_io);
    // Whether the request field CONTENT_TYPE is URL-encoded.
    bool HasURLEncodedContent() const;

    OXAStringID myRequestMethod;
    OXACore& myCore;
    OXAModuleHost& myModuleHost;
    OXAFolderSpecification myEngineFolder;
    OXAFolderSpecification myWebServerRootFolder;
    OXAPreferences& myPreferences;
    OXADomainPreferences& myDomainPreferences;
    OXARegionPreferences& myRegionPreferences;
    OXADatabaseManager myDatabaseManager;
    OXAUInt32 myLanguageCode;
    // A new set's content, for a processor not yet given one.
    static const OXACGIEnvironmentVariables& NewCGIVariables();

    // The set read: a shared one, the processor's own, or at first one that
    // holds only GATEWAY_INTERFACE (a new set's content).
    const OXACGIEnvironmentVariables* myCGIVariables;
    std::unique_ptr<OXACGIEnvironmentVariables> myOwnCGIVariables;
    ArgumentList myURLPathArguments;
    ArgumentList myPostArguments;
    // Shared with the thread's last parse of the same header text, and
    // never changed in place: a request's fields cost no copy.
    std::shared_ptr<const RequestFieldDictionary> myRequestFields;
};

#endif
