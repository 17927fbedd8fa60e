#pragma once

#include <memory>

#include "static/cfr_static.h"

class CfrStaticBuilderDto;
class CfrStaticDto;

// From the internal API's messages to static data. A required message that is missing raises `PreconditionException`
// with its name, and a number outside its enumeration `UnmatchedValueException`.
namespace quandrel {

/// The validated pockets of a builder.
PocketsDecoder ToPocketsDecoder(const CfrStaticBuilderDto& builder);

/// The validated tree and values of a builder, and its size. Its pockets, streets and factories are left to the caller.
CfrStaticBuilder ToCfrStaticBuilder(const CfrStaticBuilderDto& dto, std::shared_ptr<const SolverWork> work);

/// A street is known by its position, whatever phase it names. The `CfrStatic` that takes the result validates it.
CfrCalculatorBuilder ToCfrCalculatorBuilder(const CfrStaticDto& reply);

}  // namespace quandrel
