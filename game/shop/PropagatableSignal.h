#pragma once
#include <boost/signals2/signal.hpp>

// The combiner of the shop's bool signals: handlers run in connection order until one answers
// true, which takes the event; the emission answers whether one did (false without handlers).
struct BoostPropagatableSignalCombiner {
    using result_type = bool;

    template <typename InputIterator>
    bool operator()(InputIterator first, InputIterator last) const {
        for (; first != last; ++first) {
            if (*first) return true;
        }
        return false;
    }
};

// A bool signal with that combiner.
template <typename... Args>
using PropagatableSignal = boost::signals2::signal<bool(Args...), BoostPropagatableSignalCombiner>;
