/*
 * Keeps an owner's list in step with the lives of its components: construction appends to it,
 * destruction erases from it.
 */
#include "base/Component.h"

#include <algorithm>

TComponent::TComponent(TComponent* owner) : FOwner(owner) {
  if (FOwner) FOwner->FComponents.push_back(this);
}

TComponent::~TComponent() {
  while (!FComponents.empty()) delete FComponents.back();  // each removes itself from the list
  if (FOwner) std::erase(FOwner->FComponents, this);
}

// Where names repeat, the component created first is found.
TComponent* TComponent::FindComponent(const std::wstring& name) const {
  const auto it = std::find_if(FComponents.begin(), FComponents.end(),
                               [&](const TComponent* c) { return c->FName == name; });
  return it == FComponents.end() ? nullptr : *it;
}
