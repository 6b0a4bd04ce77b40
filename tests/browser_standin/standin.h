// What the parts of the browser stand-in share: the module, its journal,
// and small conversions between automation values and UTF-8 text.
#pragma once

#include <windows.h>

#include <oaidl.h>

#include <string>
#include <vector>

#include "platform/com_utils.h"

namespace standin {

// The stand-in's own module (its dom.js resource).
HMODULE module();
void setModule(HMODULE module);

// Appends one record (a JSON object's text) to the journal, the file
// QUOR_BROWSER_STEPS names with ".journal" appended; nothing without it.
// Any thread.
void journal(const std::string& record);

// `text` as a JSON string literal, quotes included.
std::string jsonText(const std::string& text);
// A record {"kind": kind, <fields>}: `fields` is "" or further members
// already written (", \"x\": 1").
std::string record(const char* kind, const std::string& fields);

// A value as text (VariantChangeType to BSTR; booleans "true"/"false");
// "" when it has none.
std::string textOf(const VARIANT& value);
// A VARIANT holding the text as a BSTR.
ScopedVariant bstr(const std::string& text);
// The value a by-reference VARIANT points to.
const VARIANT& dereferenced(const VARIANT& value);

// The resource a res:// address names, read as the system's res: protocol
// does: res://<module path, percent-escaped>[/<type>]/<name>, the type
// RT_HTML (23) unless given ("23", "#23" or a name), the name in any case,
// a query or fragment ignored. False when the module or the resource
// cannot be had.
bool readResource(const std::string& url, std::string& content);

// The stand-in's own RCDATA resource `name` (its document model).
bool readModule(const wchar_t* name, std::string& content);

// The address as the browser reports it to its host and its page: as it
// was given, or in the form QUOR_BROWSER_ADDRESS_FORM names — "decoded"
// (the module's path percent-decoded: backslashes, blanks), "upper" (in
// upper case) or "decoded-upper" — so that tests meet the host with the
// forms another browser may report for the same page.
std::string reportedAddress(const std::string& url);

// The address without its query and fragment.
std::string withoutFragment(const std::string& url);

}  // namespace standin
