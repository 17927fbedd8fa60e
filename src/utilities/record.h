#pragma once

#include <boost/describe/class.hpp>
#include <boost/describe/members.hpp>

namespace quandrel {

/// An aggregate that lists its members once, with `BOOST_DESCRIBE_CLASS`. Its text form, its JSON form and its
/// `boost::hash` follow from that list.
template <class T>
concept Record = boost::describe::has_describe_members<T>::value;

/// Calls `visit(name, member)` for each listed member in order, those of the listed bases first.
template <class T, class Visit>
void ForEachMember(T& record, Visit visit) {
  using namespace boost::describe;
  const auto visit_all = [&]<template <class...> class List, class... Member>(List<Member...>) {
    (visit(Member::name, record.*Member::pointer), ...);
  };
  visit_all(describe_members<std::remove_const_t<T>, mod_public | mod_inherited>());
}

}  // namespace quandrel
