#pragma once

namespace calendar {

// The years the spinner offers; the date rules themselves take any year from 1 to 9999.
inline constexpr int firstYear = 1800;
inline constexpr int lastYear = 3000;

} // namespace calendar
