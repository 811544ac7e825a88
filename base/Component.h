// Components with owners: an owner destroys the components it owns, last created first.
#pragma once

#include <string>
#include <vector>

class TComponent {
public:
  explicit TComponent(TComponent* owner = nullptr);
  virtual ~TComponent();
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  TComponent* Owner() const { return FOwner; }
  const std::wstring& Name() const { return FName; }
  void SetName(const std::wstring& name) { FName = name; }
  const std::vector<TComponent*>& Components() const { return FComponents; }
  // The owned component of that name, or null.
  TComponent* FindComponent(const std::wstring& name) const;

private:
  TComponent* FOwner;
  std::wstring FName;
  std::vector<TComponent*> FComponents;
};
