/*
 * Holds the data that a solve's iterations share, and checks on construction that the calculator
 * programs fit the tree.
 */
#include "static/cfr_static.h"

#include <utility>

#include "static/program/program_validation.h"
#include "static/street/street_locator.h"

namespace quandrel {

CfrStatic::CfrStatic(std::shared_ptr<const Builder> builder, std::shared_ptr<const StreetLocator> streets,
                     CfrCalculatorBuilder programs)
    : builder_(std::move(builder)), streets_(std::move(streets)), programs_(std::move(programs)) {
  ValidatePrograms(programs_, Tree());
}

RunoutsLocator::Location CfrStatic::Locate(Runouts runouts) const { return streets_->RunoutsLocator().Locate(runouts); }

std::shared_ptr<const CfrStaticBuilder> CfrStatic::ToBuilder() const {
  auto builder = std::make_shared<Builder>(*builder_);
  // The lambda owns a reference to this object, so the copied builder keeps it alive.
  // `shared_from_this` throws unless a `shared_ptr` already owns the object.
  builder->CfrStaticFactory = [self = shared_from_this()](const auto&, const auto&) { return self; };
  return builder;
}

}  // namespace quandrel
