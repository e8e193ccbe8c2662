// oxaLink, oxaButton, oxaRollOver (head script and images) and
// oxaRandomNumber: small pieces of page markup.
#include "EssentialsPageTools.h"

#include "OXAModuleAPIGlue.h"
#include "OXANumber.h"
#include "OXARandomNumber.h"
#include "OXAStringUtility.h"
#include "OXATokenizedString.h"

#include <utility>

namespace {

// Tag parameter names of oxaLink, matched in any case.
const OXAStringID kLinkURLParameterName("url", kOXAIgnoreCase);
const OXAStringID kLinkTextParameterName("text", kOXAIgnoreCase);
const OXAStringID kLinkImageParameterName("image", kOXAIgnoreCase);
const OXAStringID kTargetParameterName("target", kOXAIgnoreCase);
// The label when neither image nor text is given: "Go" for a link to a given address, "Back" for
// one built from the referrer.
constexpr char kLink_Go[] = "Go";
constexpr char kLink_Back[] = "Back";

const OXAStringID kButtonParameter_Name("name", kOXAIgnoreCase);
const OXAStringID kButtonParameter_Value("value", kOXAIgnoreCase);
const OXAStringID kButtonParameter_ImageLocation("imageLocation", kOXAIgnoreCase);

const OXAStringID kRolloverModeParameterName("mode", kOXAIgnoreCase);
const OXAStringID kRolloverNamesParameterName("rollovernames", kOXAIgnoreCase);
const OXAStringID kRolloverImagesParameterName("rolloverimages", kOXAIgnoreCase);
const OXAStringID kRolloverDelimiterParameterName("delimiter", kOXAIgnoreCase);
const OXAStringID kRolloverBaseURLParameterName("baseurl", kOXAIgnoreCase);
const OXAStringID kRolloverNameParameterName("name", kOXAIgnoreCase);
const OXAStringID kRolloverImageParameterName("image", kOXAIgnoreCase);
const OXAStringID kRolloverHeightParameterName("height", kOXAIgnoreCase);
const OXAStringID kRolloverWidthParameterName("width", kOXAIgnoreCase);
const OXAStringID kRolloverURLParameterName("url", kOXAIgnoreCase);
const OXAStringID kRolloverTargetParameterName("target", kOXAIgnoreCase);
const OXAStringID kRolloverAltParameterName("alt", kOXAIgnoreCase);
const OXAStringID kRolloverMessageParameterName("message", kOXAIgnoreCase);
const OXAStringID kRolloverBorderParameterName("border", kOXAIgnoreCase);
const OXAStringID kRolloverHeadMode("head", kOXAIgnoreCase);
const OXAStringID kRolloverImageMode("image", kOXAIgnoreCase);

const OXAStringID kRandomNumberParameterLowerBound("lowerBound", kOXAIgnoreCase);
const OXAStringID kRandomNumberParameterUpperBound("upperBound", kOXAIgnoreCase);
// The largest signed 32-bit value, 2^31 - 1. It is the ceiling only when the tag gives no
// "upperBound"; a given bound may be higher.
constexpr OXAUInt32 kLargestRandomNumber = 2147483647u;

// Cut from both ends of each rollover name and image, so a list may be written "home, news" with
// blanks after the delimiter.
constexpr char kBlanks[] = " \t\r\n";

// The head script after the array and the base URL; only the "\r" pieces
// end lines.
const char* const kRolloverScript[] = {
    "var imagesLoaded = false;", "\r",
    "function findRollOver(myName) {", "\tvar tmp = '';", "\tvar idx = -1;", "\r",
    "\tfor (var i=0; i<rollovers.length; i+=1) {", "\t\ttmp = rollovers[i][0];", "\r",
    "\t\tif (tmp == myName) {", "\t\t\tidx=i;", "\t\t\tbreak;", "\t\t}", "\t}", "\r",
    "\treturn idx;", "}//findRollOver", "\r",
    "function newImage(myImg) {", "   if (document.images) {", "       newImg = new Image();",
    "       newImg.src = myImg;", "       return newImg;", "   }", "}//newImage", "\r",
    "function loadImages() {", "   if (document.images) {", "\t\tfor (var i=0; i<rollovers.length; i+=1) {",
    "\t\t\tvar tmp1 = baseURL + rollovers[i][1];", "\t\t\trollovers[i][1] = tmp1;",
    "\t\t\tvar tmp2 = newImage(tmp1);", "\t\t}", "       imagesLoaded = true;", "   }", "} //loadImages()", "\r",
    "function swapOver(iName) {", "   if (document.images && (imagesLoaded == true)) {",
    "\tvar myIdx = findRollOver(iName);", "\trollovers[myIdx][2] = document.images[iName].src;",
    "\tdocument.images[iName].src=rollovers[myIdx][1];", "\t}", "}// swapOver()", "\r",
    "function swapOut(iName) {", "   if (document.images && (imagesLoaded == true)) {",
    "\tvar myIdx = findRollOver(iName);", "\tdocument.images[iName].src=rollovers[myIdx][2];", "\t}",
    "}// swapOut()", "\r",
    "loadImages();", "\r", "//-->", "</script>",
};

// Takes the text by value, so the token it came from is left as it was and the trimmed copy is
// returned.
OXAString Trimmed(OXAString text_i)
{
    text_i.Trim(kBlanks, kOXAToEnd);
    return text_i;
}

} // namespace

// Writes one anchor. The address is "url", else the referrer, else the site's home; the content is
// the image, else the text, else a fixed word. With no parameters at all it is a "Back" link to
// the page the visitor came from.
OXAAPI_Status ProcessLink(OXAModuleInfo* info_i, OXAString& output_io)
{
    OXAString target, text, image, url;
    // The four flags tell a parameter that was given from one that was not, which the texts alone
    // cannot do, since an empty default and an empty value look the same.
    const bool hasTarget = OXAGlueGetTagParameter(info_i, kTargetParameterName, 0, target, OXAString());
    const bool hasText = OXAGlueGetTagParameter(info_i, kLinkTextParameterName, 0, text, OXAString());
    const bool hasImage = OXAGlueGetTagParameter(info_i, kLinkImageParameterName, 0, image, OXAString());
    const bool hasURL = OXAGlueGetTagParameter(info_i, kLinkURLParameterName, 0, url, OXAString());
    // A "url" given empty stays empty; only a missing referrer falls back
    // to the site's home.
    if (!hasURL) {
        // Only this branch uses request data for the address. A "url" from the tag skips the
        // encoding below and is written as given.
        url = OXAGlueGetCGIEnvironmentVariable(info_i, "HTTP_REFERER");
        if (url.IsEmpty())
            url = "http://" + OXAGlueGetVirtualHost(info_i) + "/";
        // The referrer and the host are the visitor's to choose: inside the
        // attribute they stay text, and never run as tags.
        url = OXAStringUtility::GetHTMLAttributeSafeString(url);
        // Done last and in place, so it works on exactly the text that goes into the attribute.
        OXAStringUtility::NeutralizeEngineTags(url);
    }
    // The href value's closing quote is left off here. Either the target part or the final piece
    // supplies it.
    output_io = "<a href=\"" + url;
    // Closes the href quote, then leaves its own value open in the same way, so that the piece
    // after it ends the tag in both cases. For "/a" and "_top" the result is href="/a"
    // target="_top".
    if (hasTarget)
        output_io << "\" target=\"" << target;
    output_io += "\">";
    // The flags decide, not the contents: an "image" given empty still makes an image, and a
    // "text" given empty makes a link without a label. When both are given the image wins and the
    // text is not written.
    if (hasImage)
        output_io << "<img src=\"" << image << "\" border=\"0\">";
    else if (hasText)
        output_io += text;
    else
        output_io += hasURL ? kLink_Go : kLink_Back;
    output_io += "</a>";
    return kOXAStatusSuccess;
}

// Writes a submit button, or an image button when "imageLocation" names a picture. Name and value
// both default to "Submit".
OXAAPI_Status ProcessButton(OXAModuleInfo* info_i, OXAString& output_io)
{
    OXAString name, value, image;
    OXAGlueGetTagParameter(info_i, kButtonParameter_Name, 0, name, OXAString("Submit"));
    OXAGlueGetTagParameter(info_i, kButtonParameter_Value, 0, value, OXAString("Submit"));
    OXAGlueGetTagParameter(info_i, kButtonParameter_ImageLocation, 0, image, OXAString());
    // Unlike the image of oxaLink, an empty location counts as none and gives the plain button.
    // Browsers submit an image button as name.x and name.y, so code that handles the form must not
    // rely on the bare name alone.
    if (image.IsEmpty())
        output_io = "<input type=\"submit\" name=\"" + name + "\" value=\"" + value + "\">";
    else
        output_io = "<input type=\"image\" name=\"" + name + "\" value=\"" + value + "\" src=\"" + image
                    + "\" border=\"0\">";
    return kOXAStatusSuccess;
}

// Picks one of two jobs: "head" writes the script for a page, "image" writes one picture that
// calls it. A page needs the head part for its images to react.
OXAAPI_Status ProcessRollover(OXAModuleInfo* info_i, OXAString& output_io)
{
    OXAStringID mode;
    if (!OXAGlueGetRequiredTagParameter(info_i, kRolloverModeParameterName, 0, mode))
        return kOXAStatusMissingRequiredParameter;
    if (mode == kRolloverHeadMode)
        return Rollover_HeadMode(info_i, output_io);
    if (mode == kRolloverImageMode)
        return Rollover_ImageMode(info_i, output_io);
    // A mode that is neither of the two writes nothing and is not reported as an error.
    output_io.Empty();
    return kOXAStatusSuccess;
}

// Writes the script with one entry per picture: its name, its rollover image and an empty third
// slot. On mouse over, swapOver saves the current picture in that slot before changing it, and
// swapOut puts it back from there.
OXAAPI_Status Rollover_HeadMode(OXAModuleInfo* info_i, OXAString& output_io)
{
    // Emptied before the checks, so an error return leaves no earlier text in the output.
    output_io.Empty();
    OXAString names, images, delimiter, baseURL;
    if (!OXAGlueGetRequiredTagParameter(info_i, kRolloverNamesParameterName, 0, names)
        || !OXAGlueGetRequiredTagParameter(info_i, kRolloverImagesParameterName, 0, images))
        return kOXAStatusMissingRequiredParameter;
    OXAGlueGetTagParameter(info_i, kRolloverDelimiterParameterName, 0, delimiter, OXAString(","));
    OXAGlueGetTagParameter(info_i, kRolloverBaseURLParameterName, 0, baseURL, OXAString());

    const OXATokenizedString nameList(names, delimiter);
    const OXATokenizedString imageList(images, delimiter);
    // The loop below runs to the name count and reads both lists at the same index, so the lists
    // must be equally long. Three names with two images end here.
    if (nameList.GetTokenCount() != imageList.GetTokenCount()) {
        OXAGlueSetErrorInformation(
            info_i, "The rollovernames and rolloverimages parameters are of uneven length.",
            "Modify the tag parameters so that each rollover name has one associated image filename.");
        return kOXAStatusGeneralError;
    }
    // Names "home, news" and images "h.gif, n.gif" give [['home','h.gif',''],['news','n.gif','']].
    OXAString array("[");
    for (OXAUInt32 i = 0; i < nameList.GetTokenCount(); ++i) {
        if (i > 0)
            array += ",";
        array << "['" << Trimmed(nameList[i]) << "','" << Trimmed(imageList[i]) << "','']";
    }
    array += "]";

    output_io << "<script type=\"text/javascript\" language=\"Javascript1.2\" charset=\"iso-8859-1\">"
              << "\r" << "<!--" << "\r";
    // The carriage returns matter: JavaScript ends a // comment at one, and without them the array
    // below would become part of the comment.
    output_io << "// Names : " << names << "\r// Images : " << images << "\r";
    // The statement has no semicolon, so the line break after the array is what ends it.
    output_io << "var rollovers = " << array << "\r\r";
    // The script's loadImages puts this in front of each image name and stores the result back in
    // the array. It is called once, at the script's end; a second call would add the base again.
    // The empty default leaves the names as written.
    output_io << "var baseURL = '" << baseURL << "';\r\r";
    // The pieces are joined with nothing between them. Statements may share a line, but a piece
    // holding a // comment needs a "\r" piece after it, or the code that follows is swallowed.
    // Keep that when adding pieces.
    for (const char* piece : kRolloverScript)
        output_io += piece;
    return kOXAStatusSuccess;
}

// Writes a linked image whose mouse handlers call the functions from head mode. "name" must equal
// an entry of that mode's "rollovernames" as it stands after trimming, because it is not trimmed
// here and the script looks it up by comparison.
OXAAPI_Status Rollover_ImageMode(OXAModuleInfo* info_i, OXAString& output_io)
{
    output_io.Empty();
    OXAString name, image, height, width;
    if (!OXAGlueGetRequiredTagParameter(info_i, kRolloverNameParameterName, 0, name)
        || !OXAGlueGetRequiredTagParameter(info_i, kRolloverImageParameterName, 0, image)
        || !OXAGlueGetRequiredTagParameter(info_i, kRolloverHeightParameterName, 0, height)
        || !OXAGlueGetRequiredTagParameter(info_i, kRolloverWidthParameterName, 0, width))
        return kOXAStatusMissingRequiredParameter;
    OXAString url, target, alt, message, border;
    OXAGlueGetTagParameter(info_i, kRolloverURLParameterName, 0, url, OXAString());
    // Missing and empty are treated alike here, unlike in ProcessLink: both give "#", so the
    // anchor has an address.
    if (url.IsEmpty())
        url = "#";
    const bool hasTarget = OXAGlueGetTagParameter(info_i, kRolloverTargetParameterName, 0, target, OXAString());
    const bool hasAlt = OXAGlueGetTagParameter(info_i, kRolloverAltParameterName, 0, alt, OXAString());
    const bool hasMessage = OXAGlueGetTagParameter(info_i, kRolloverMessageParameterName, 0, message, OXAString());
    // Only a missing border becomes "0"; one given empty is written empty.
    if (!OXAGlueGetTagParameter(info_i, kRolloverBorderParameterName, 0, border, OXAString()))
        border = "0";

    // The onMouseOver attribute stays open after the swapOver call so that the message, if there
    // is one, can join the same handler. The quote that starts the mouse-out piece closes it.
    output_io << "<a href=\"" << url << "\"" << " onMouseOver=\"swapOver('" << name << "');";
    if (hasMessage)
        output_io << "window.status='" << message << "';return true;";
    // Leaving the picture clears the status line whether or not a message was set.
    output_io << "\"" << " onMouseOut=\"swapOut('" << name << "');window.status='';return true;\"";
    if (hasTarget)
        output_io << " target=\"" << target << "\"";
    output_io += ">";
    // The image carries the same name that the handlers pass, because the script finds the picture
    // through document.images under that name.
    output_io << "<img name=\"" << name << "\" src=\"" << image << "\" border=\"" << border << "\""
              << " height=\"" << height << "\" width=\"" << width << "\"";
    if (hasAlt)
        output_io << " alt=\"" << alt << "\"";
    output_io << ">" << "</a>";
    return kOXAStatusSuccess;
}

// Maps a random value onto the range with both ends included, and accepts the bounds in either
// order. The result depends on the arguments alone: bounds 5 and 3 with r 10 are swapped to 3 and
// 5, the span is 3, 10 % 3 is 1, and the result is 4.
OXAUInt64 RandomNumberInBounds(OXAUInt32 lower_i, OXAUInt32 upper_i, OXAUInt64 r_i)
{
    if (lower_i > upper_i)
        std::swap(lower_i, upper_i);
    // Computed in 64 bits because the full range 0 to 4294967295 has 4294967296 values. In 32 bits
    // that would wrap to 0, and the remainder below would divide by zero.
    const OXAUInt64 span = static_cast<OXAUInt64>(upper_i) - lower_i + 1;
    return lower_i + r_i % span;
}

// Writes one number between the two bounds. Either may be missing: the range then starts at 0 or
// ends at 2147483647.
OXAAPI_Status ProcessRandomNumber(OXAModuleInfo* info_i, OXAString& output_io)
{
    output_io.Empty();
    OXANumber lowerNumber, upperNumber;
    // The flags decide whether a default applies, so a bound given as 0 is used as 0 and not
    // mistaken for a missing one.
    const bool hasLower = OXAGlueGetTagParameter(info_i, kRandomNumberParameterLowerBound, 0, lowerNumber, OXANumber());
    const bool hasUpper = OXAGlueGetTagParameter(info_i, kRandomNumberParameterUpperBound, 0, upperNumber, OXANumber());
    const OXAUInt32 lower = hasLower ? static_cast<unsigned int>(lowerNumber) : 0;
    const OXAUInt32 upper = hasUpper ? static_cast<unsigned int>(upperNumber) : kLargestRandomNumber;
    // Without an upper bound the numbers end at 2147483647: a lower bound
    // above it leaves none.
    if (!hasUpper && lower > kLargestRandomNumber) {
        // Without this stop, RandomNumberInBounds would swap the bounds and return numbers above
        // the ceiling. A lower bound of 3000000000 ends here when no upper bound is given, but is
        // accepted with an upper bound of 10, where the swap gives 10 to 3000000000.
        OXAGlueSetErrorInformation(info_i, "The specified lower bound is invalid.",
                                   "Please specify a lower bound that is greater than 0.");
        return kOXAStatusInvalidParameterValue;
    }
    // Eight random bytes for a span of at most 2^32 values: with so many more bits than needed,
    // the remainder favours low numbers by a negligible amount.
    OXAUInt64 r = 0;
    OXARandomNumber::GetRandomBytes(&r, sizeof r);
    // The cast loses nothing, since the result is never above the larger of two 32-bit bounds.
    output_io = OXAStringUtility::GetStringRepresentation(static_cast<OXAUInt32>(RandomNumberInBounds(lower, upper, r)));
    return kOXAStatusSuccess;
}
