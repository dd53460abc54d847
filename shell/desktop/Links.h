#pragma once

// The fixed addresses that the banners and the About box open.
namespace links {

inline constexpr char kSponsorPage[] = "https://www.paradon.example/";
inline constexpr char kMakerPage[] = "https://www.paradon.example/gelistirici";
inline constexpr char kMail[] = "mailto:iletisim@paradon.example";
inline constexpr char kMailAddress[] = "iletisim@paradon.example";

} // namespace links
