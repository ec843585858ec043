#pragma once

#include <cmath>
#include <iterator>
#include <list>
#include <memory>

#include "AngleSortBuffer.h"
#include "GeoEntity.h"
#include "GeoPoint.h"
#include "MathTolerance.h"
#include "MathVector.h"
#include "Subject.h"
#include "TKExceptions.h"

namespace KORV {

// Geometric entities produced by extractions, owned by the result. Observers
// receive the entity and the mask kEntityAdded for every entity that `add`
// appends. In this system every entity is a point; the operations that need
// points (sortByAngle, and projectResult of the feature) leave other entities
// alone.
template <class T>
class _FeatIntermediateResult : public Subject<_GeoEntity<T>*, unsigned short> {
  public:
    static constexpr unsigned short kEntityAdded = 0xFFFF;

    using EntityList = std::list<std::unique_ptr<_GeoEntity<T>>>;
    EntityList entities;

    _FeatIntermediateResult() = default;
    _FeatIntermediateResult(const _FeatIntermediateResult&) = delete;
    _FeatIntermediateResult& operator=(const _FeatIntermediateResult&) = delete;
    // Deletes the entities front to back; nobody is notified.
    ~_FeatIntermediateResult() override { clear(); }

    // Takes ownership of the entity (also when appending fails), appends it and
    // notifies (entity, kEntityAdded). A null entity adds nothing and notifies
    // nobody.
    void add(_GeoEntity<T>* entity) {
        std::unique_ptr<_GeoEntity<T>> owned(entity);
        if (!owned) {
            return;
        }
        entities.push_back(std::move(owned));
        this->notify(entity, kEntityAdded);
    }

    // Deletes every entity, front to back, without notification.
    void clear() {
        while (!entities.empty()) {
            entities.pop_front();
        }
    }

    // Reorders the points by their signed angle about the centre, seen from the
    // first point: the first point gets the key 0, and the turning sense is
    // that from the first to the second point, whose key is negative (keys lie
    // in [-pi, pi]; with the second point in line with the first and the centre
    // every key is positive). Fewer than three points stay as they are. The
    // points are replaced by new copies in sorted order; entities that are not
    // points follow them in their old order. No notification is sent.
    //
    // A first point at the centre (length below 1000 epsilons) or any point at
    // the centre (|u0| |r| below one epsilon), or a NaN there, throws
    // EMathZeroVector and leaves the list as it was.
    void sortByAngle(_GeoPoint<T> centre) {
        AngleSortBuffer<T> buffer;
        std::size_t pointCount = 0;
        for (const auto& entity : entities) {
            if (dynamic_cast<const _GeoPoint<T>*>(entity.get()) != nullptr) {
                ++pointCount;
            }
        }
        if (pointCount < 3) {
            return;
        }
        buffer.points.reserve(pointCount);
        buffer.keys.reserve(pointCount);
        for (const auto& entity : entities) {
            if (const auto* point = dynamic_cast<const _GeoPoint<T>*>(entity.get())) {
                buffer.points.push_back(*point);
            }
        }

        const MathVector& c = centre.coordinates();
        MathVector u0 = buffer.points[0].coordinates() - c;
        const double u0Length = std::sqrt(u0.dot(u0));
        if (!(u0Length >= MathTolerance::kZeroVector)) {
            throw EMathZeroVector();
        }
        u0 = u0 / u0Length;
        const MathVector turningAxis = u0.cross(buffer.points[1].coordinates() - c);
        const double u0Unit = std::sqrt(u0.dot(u0));
        constexpr double kPi = 3.141592653589793;
        for (const _GeoPoint<T>& point : buffer.points) {
            const MathVector r = point.coordinates() - c;
            const double prod = u0Unit * std::sqrt(r.dot(r));
            if (!(prod >= MathTolerance::kDegenerate)) {
                throw EMathZeroVector();
            }
            const double cosine = r.dot(u0);
            double angle;
            if (std::fabs(cosine) > std::fabs(prod)) {
                angle = cosine * prod < 0.0 ? kPi : 0.0;
            } else {
                angle = std::acos(cosine / prod);
            }
            const double sign = turningAxis.dot(r.cross(u0)) < 0.0 ? -1.0 : 1.0;
            buffer.keys.push_back(sign * angle);
        }
        buffer.quickSort(0, buffer.size() - 1);

        // Build the new list before the old one goes, so that a failed
        // allocation leaves the list as it was.
        EntityList sorted;
        for (const _GeoPoint<T>& point : buffer.points) {
            sorted.push_back(std::make_unique<_GeoPoint<T>>(point));
        }
        for (auto it = entities.begin(); it != entities.end();) {
            auto next = std::next(it);
            if (dynamic_cast<const _GeoPoint<T>*>(it->get()) == nullptr) {
                sorted.splice(sorted.end(), entities, it);
            }
            it = next;
        }
        entities.swap(sorted);
        // `sorted` now holds the old points; they are deleted here, front to back.
        while (!sorted.empty()) {
            sorted.pop_front();
        }
    }
};

}  // namespace KORV
