// The banner picture kept for later runs in the product's per-user working
// folder: <user data>\Mox\Quor\qpk<product version>\QuorBanner.jpg. Only this
// build's picture of the user's language counts (its SHA-256 is the one the
// build carries); it is read and written through held folders, never through
// a link.
#pragma once

#include <string>
#include <vector>

// The picture's path; empty without a user data folder.
std::string GetBannerPath();

// The kept picture's bytes when it is this build's; false, with `bytes`
// untouched, for anything else, quietly when its folder is not there.
bool ReadBanner(std::vector<char>& bytes);

// Keeps `picture` (bytes whose digest was checked) in a file made new, the
// folders made as needed. Then whatever else has the picture's name (an
// earlier run's picture of another build, a link, somebody else's file)
// loses the name without being followed or changed; without a picture, a
// folder that is not there is not made. Failures are logged.
void KeepBanner(const std::vector<char>& picture);
