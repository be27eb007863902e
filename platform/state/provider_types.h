#pragma once
// The names of the provider kinds, for headers that only declare providers
// or name them in a signature (`extern const Provider<int> answerProvider;`).
// Reading, watching, overriding or defining a provider needs the kind's
// header (provider.h, future_provider.h, ...; providers.h brings them all).
namespace platform {

class ProviderContainer;
class Ref;
struct ProviderOverride;

// Defined in provider.h.
enum class Lifetime;

template <class T>
class AsyncValue;

template <class T>
class Provider;
template <class N>
class NotifierProvider;
template <class T>
class StateController;
template <class T>
class StateProvider;
template <class T>
class FutureProvider;
template <class T>
class StreamProvider;
template <class N>
class AsyncNotifierProvider;

template <class T, class Arg>
class ProviderFamily;
template <class T, class Arg>
class FutureProviderFamily;
template <class T, class Arg>
class StreamProviderFamily;
template <class N, class Arg>
class NotifierProviderFamily;
template <class N, class Arg>
class AsyncNotifierProviderFamily;

}  // namespace platform
