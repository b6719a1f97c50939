/*
 * Reads and changes the coin and gem balances directly in the settings store, keeping no copy, so
 * two wallets on one store agree. Reads go through stored::read, which clamps a stray value before
 * it enters a sum.
 */
#include "runstate/Wallet.h"

#include <string>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/store/settings_store.h"
#include "runstate/keys.h"
#include "runstate/stored.h"

namespace kestrava {

Wallet Wallet::live() { return Wallet(kes::engine().store()); }

std::string_view Wallet::keyOf(Currency c) { return c == Currency::Coins ? keys::kScore : keys::kGems; }

int64_t Wallet::balance(Currency c) const { return stored::read(store_, keyOf(c)); }

// A negative price would pass the balance test alone and make pay() raise the balance.
bool Wallet::canPay(Currency c, int64_t price) const { return price >= 0 && balance(c) >= price; }

bool Wallet::pay(Currency c, int64_t price) {
    if (!canPay(c, price)) return false;
    store_.setInt(keyOf(c), int(balance(c) - price));
    return true;
}

bool Wallet::add(Currency c, int64_t amount) {
    const int64_t now = balance(c);
    // Compares with the room left, not the sum, so a huge amount cannot overflow: with 2147483600
    // held, 47 fits and 48 is refused.
    if (amount < 0 || amount > kMaxBalance - now) {
        if (kes::Engine::exists())
            kes::debugLog().warning("refused adding " + std::to_string(amount) + " to " + std::string(keyOf(c)) +
                                    " (" + std::to_string(now) + "): the balance would overflow");
        return false;
    }
    store_.setInt(keyOf(c), int(now + amount));
    return true;
}

}  // namespace kestrava
