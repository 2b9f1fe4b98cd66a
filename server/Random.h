#pragma once
// A small deterministic generator. The standard distributions differ between
// library versions, so the network would not be the same on every machine;
// this one gives the same numbers for the same seed everywhere.
#include <QString>
#include <QStringList>

#include <cstdint>
#include <initializer_list>
#include <vector>

class TRandom {
public:
  explicit TRandom(quint64 seed) : FState(seed) {}

  // splitmix64
  quint64 Next() {
    quint64 z = (FState += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Uniform in [lo, hi] (both included).
  qint64 Range(qint64 lo, qint64 hi) {
    if (hi <= lo)
      return lo;
    quint64 span = static_cast<quint64>(hi - lo) + 1;
    return lo + static_cast<qint64>(Next() % span);
  }
  int Int(int lo, int hi) { return static_cast<int>(Range(lo, hi)); }
  // True with the probability p (0..1).
  bool Chance(double p) { return Unit() < p; }
  // Uniform in [0, 1).
  double Unit() { return static_cast<double>(Next() >> 11) * (1.0 / 9007199254740992.0); }

  template <class T> const T &Pick(const std::vector<T> &items) {
    return items[static_cast<size_t>(Range(0, static_cast<qint64>(items.size()) - 1))];
  }
  const QString &Pick(const QStringList &items) { return items[Int(0, int(items.size()) - 1)]; }

  // Index chosen with the given weights (all >= 0, at least one > 0).
  size_t Weighted(const std::vector<int> &weights) { return WeightedIn(weights.data(), weights.size()); }
  size_t Weighted(std::initializer_list<int> weights) { return WeightedIn(weights.begin(), weights.size()); }

  // A child generator whose sequence depends only on this seed and `salt`.
  static TRandom Derived(quint64 seed, quint64 salt) {
    TRandom r(seed ^ (salt * 0xD6E8FEB86659FD93ull));
    r.Next();
    return r;
  }

private:
  size_t WeightedIn(const int *weights, size_t count) {
    qint64 total = 0;
    for (size_t i = 0; i < count; ++i)
      total += weights[i];
    qint64 r = Range(0, total - 1);
    for (size_t i = 0; i < count; ++i) {
      if (r < weights[i])
        return i;
      r -= weights[i];
    }
    return count - 1;
  }

  quint64 FState;
};
