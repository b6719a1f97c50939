// The one owner of the two balances: every purchase and reward goes through
// here, so no balance drops below 0 and none wraps past what the store holds.
#pragma once

#include <cstdint>
#include <string_view>

namespace kes {
class SettingsStore;
}

namespace kestrava {

class Wallet {
public:
    enum class Currency { Coins, Gems };  ///< stored as "score" and "gems"

    /// The most either balance can hold.
    static constexpr int64_t kMaxBalance = INT32_MAX;

    explicit Wallet(kes::SettingsStore& store) : store_(store) {}
    /// The wallet of the running game.
    static Wallet live();

    static std::string_view keyOf(Currency c);

    int64_t balance(Currency c) const;
    /// Balance at least `price` (and the price not negative).
    bool canPay(Currency c, int64_t price) const;
    /// Takes `price` off; false, with nothing written, if the balance is short.
    bool pay(Currency c, int64_t price);
    /// Adds `amount`; false, with nothing written, if it is negative or the
    /// balance would pass kMaxBalance.
    bool add(Currency c, int64_t amount);

private:
    kes::SettingsStore& store_;
};

}  // namespace kestrava
