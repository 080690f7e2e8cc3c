#pragma once
// The product's web page, opened by the credits page.

namespace vx {

inline constexpr const char* PRODUCT_PAGE_URL = "https://www.volantrix.example/";

} // namespace vx
