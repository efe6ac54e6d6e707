-- The header's spatial reference code, kept with the rest of the header.
ALTER TABLE "Projects" ADD COLUMN "SpatialReferenceCode" INTEGER DEFAULT 0;
