// The image-server module: a set of named images held in memory, read once
// from the data file "image-server-module-data" beside the module as it
// loads, and handed out by the tag oxaImageServer (an img element pointing
// at the action, whether an image exists, the list of names) and by the
// action "ImageServer.oxamodule?name=..." (the image's bytes with their
// header block).
//
// The data file is in the tag syntax: each image is a paired element
//     <IMAGE name="Logo"> 47 49 46 38 39 ... </IMAGE>
// whose start tag begins "<IMAGE " (any letter case, exactly one blank) and
// names the image with name="..."; between the tags the bytes as hex digit
// pairs, high digit first, with blanks and line ends anywhere. Other paired
// elements are skipped whole; everything else is ignored.
//
// Threads: the dictionary is filled at 'MIni', before any other call, and
// only read afterwards; 'MTrm' empties it.
#ifndef IMAGESERVERMODULE_H
#define IMAGESERVERMODULE_H

#include "OXADataStream.h"
#include "OXAModuleSkeleton.h"
#include "OXAString.h"
#include "OXAStringID.h"
#include "OXATagTokenizer.h"
#include "TOXAProtectedDictionary.h"

constexpr char kOXAImageServerDataFileName[] = "image-server-module-data";

// Image name (letter case ignored, the text as written in the data file) to
// the image's bytes.
typedef TOXAProtectedDictionary<OXAStringID, OXAString> OXAImageDictionary;

// The reader of the data file.
class OXAImageServerModuleImageFileProcessor : private OXATagTokenizer
{
public:
    OXAImageServerModuleImageFileProcessor() : OXATagTokenizer(true) {}

    // Adds every valid image element of the stream to the dictionary; a
    // name already present (in any letter case) keeps its first image.
    void LoadImages(OXADataStream& stream_i, OXAImageDictionary& images_io);

    // The bytes of one element's hex text: blanks, tabs, CRs and LFs
    // removed, read in pairs (a character that is no hex digit counts as 0,
    // an odd last digit is dropped), appended to bytes_io.
    static void AppendHexBytes(const OXAString& text_i, OXAString& bytes_io);
};

// Reads the data file at the path into the module's dictionary (a missing
// or unreadable file: no images).
void InitializeImageDatabase(const OXAString& path_i);
// The image's bytes, or empty when there is none of that name.
OXAString GetImageDataStream(const OXAStringID& name_i);

// oxaImageServer, modes serve, hasImage and getImageList.
OXAAPI_Status ProcessImageServerTag(OXAModuleInfo* info_i, OXAString& output_io);
// The action: the header block and the bytes in output_io; 'MNtF' and no
// output for an unknown name.
OXAAPI_Status ProcessImageServerAction(OXAModuleInfo* info_i, OXAString& output_io);
// The content type for an image's bytes, by their signature.
OXAString GetImageContentType(const OXAString& bytes_i);

#endif
