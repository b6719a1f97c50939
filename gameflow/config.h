// Addresses and titles the menus hand to the platform.
#pragma once

#include <string_view>

namespace kestrava::config {

/// Title handed to the share facility.
inline constexpr std::string_view kShareTitle = "Kestrava";
/// The game's store page, for "share" and "rateus".
inline constexpr std::string_view kStorePageUrl = "https://kestrava.example/store";

/// A word `bannerad` accepts and the page it opens.
struct Promotion {
    std::string_view id;
    std::string_view url;
};

/// The maker's other games, as the promotion tiles name them.
inline constexpr Promotion kPromotions[] = {
    {"hillclimb", "https://kestrava.example/games/hill-climb"},
    {"monstertruck", "https://kestrava.example/games/monster-truck"},
    {"bikestunts", "https://kestrava.example/games/bike-stunts"},
    {"offroad", "https://kestrava.example/games/offroad"},
    {"citycab", "https://kestrava.example/games/city-cab"},
    {"moonrover", "https://kestrava.example/games/moon-rover"},
    {"snowplough", "https://kestrava.example/games/snow-plough"},
    {"desertrally", "https://kestrava.example/games/desert-rally"},
    {"archery", "https://kestrava.example/games/archery"},
};

}  // namespace kestrava::config
