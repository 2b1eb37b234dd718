#pragma once
// Who made a camera or a lens, whatever the spelling: EXIF Make strings and the
// catalogue's makers name the same firms in many ways ("NIKON CORPORATION",
// "Nikon Corporation", "Nikon"; "OLYMPUS IMAGING CORP.", "OM Digital
// Solutions", "Olympus"; "RICOH IMAGING COMPANY, LTD.", "Ricoh").

#include <string>
#include <string_view>

namespace lenticor::detail {

// The firm's key: the name lowercased, its punctuation and company words
// ("corporation", "co", "ltd", "imaging", "camera", "ag", ...) dropped, and a
// few known other names of one firm mapped to one key ("om digital solutions"
// and "olympus"; "carl zeiss" and "zeiss"; "voigtländer" and "voigtlander").
// Empty for a name that is nothing but such words.
std::string makerKey(std::string_view maker);

} // namespace lenticor::detail
