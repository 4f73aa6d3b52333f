#pragma once
// The keys of the system statuses (1 to 9); user statuses take keys from 101.
inline constexpr int StatusAccepted = 1;
inline constexpr int StatusReady = 5;
inline constexpr int StatusIssued = 6;
inline constexpr int StatusWithoutRepair = 7;
inline constexpr int FirstUserStatus = 101;
