-- Starter lookup values of a new main database. The office replaces them with
-- its own lists through the list import. No personnel: the first
-- administrator is made at the first start.

-- Companies ---------------------------------------------------------------

INSERT INTO "LKP_Laboratories" ("LabID", "CompanyName") VALUES (1, 'Generic');
INSERT INTO "LKP_ShippingCompanies" ("CompanyID", "CompanyName") VALUES
    (1, 'Laboratory courier'),
    (2, 'Hand delivery by field team');
INSERT INTO "LKP_Contractors" ("CompanyID", "CompanyName") VALUES
    (1, 'Generic');

-- Shipping, storage and disposal --------------------------------------------

INSERT INTO "LKP_ShippingMethods" ("MethodID", "Method") VALUES
    (1, 'Hand delivered'), (2, 'Same-day courier'), (3, 'Overnight courier'),
    (4, 'Ground freight'), (5, 'Air freight'), (6, 'Post');
INSERT INTO "LKP_StorageLocations" ("LocationID", "Location") VALUES
    (1, 'Field cooler'), (2, 'Vehicle refrigerator'), (3, 'Site office refrigerator'),
    (4, 'Site office freezer'), (5, 'Sample store'), (6, 'Laboratory');
INSERT INTO "LKP_StoragePeriods" ("PeriodID", "StoragePeriod", "Units") VALUES
    (1, 24, 'Hours'), (2, 48, 'Hours'), (3, 7, 'Days'), (4, 14, 'Days'),
    (5, 28, 'Days'), (6, 6, 'Months'), (7, 1, 'Years');
INSERT INTO "LKP_DisposalMethods" ("MethodID", "DisposalMethod") VALUES
    (1, 'Disposed of by the laboratory'), (2, 'Returned to site'), (3, 'Returned to client'),
    (4, 'Licensed waste contractor'), (5, 'Archived');

-- Telephone dialling codes --------------------------------------------------

INSERT INTO "LKP_CountryCodes" ("Country", "Code") VALUES
    ('Argentina', 54), ('Australia', 61), ('Austria', 43), ('Belgium', 32), ('Brazil', 55),
    ('Canada', 1), ('Chile', 56), ('China', 86), ('Colombia', 57), ('Denmark', 45),
    ('Egypt', 20), ('Finland', 358), ('France', 33), ('Germany', 49), ('Greece', 30),
    ('Iceland', 354), ('India', 91), ('Indonesia', 62), ('Ireland', 353), ('Israel', 972),
    ('Italy', 39), ('Japan', 81), ('Kenya', 254), ('Malaysia', 60), ('Mexico', 52),
    ('Netherlands', 31), ('New Zealand', 64), ('Nigeria', 234), ('Norway', 47), ('Peru', 51),
    ('Philippines', 63), ('Poland', 48), ('Portugal', 351), ('Saudi Arabia', 966), ('Singapore', 65),
    ('South Africa', 27), ('South Korea', 82), ('Spain', 34), ('Sweden', 46), ('Switzerland', 41),
    ('Thailand', 66), ('Turkey', 90), ('United Arab Emirates', 971), ('United Kingdom', 44),
    ('United States', 1), ('Vietnam', 84);

-- Parameters and their groups -----------------------------------------------

INSERT INTO "LKP_ParameterGroups" ("GroupID", "Group") VALUES
    (1, 'Field Parameters'), (2, 'Metals'), (3, 'Anions'), (4, 'VOCs'), (5, 'SVOCs'),
    (6, 'Hydrocarbons');
INSERT INTO "LKP_Parameters" ("ParameterID", "Parameter", "CASRegistryNumber", "Group") VALUES
    (1, 'pH', '', 'Field Parameters'),
    (2, 'Specific conductance', '', 'Field Parameters'),
    (3, 'Temperature', '', 'Field Parameters'),
    (4, 'Dissolved oxygen', '7782-44-7', 'Field Parameters'),
    (5, 'Redox potential', '', 'Field Parameters'),
    (6, 'Turbidity', '', 'Field Parameters'),
    (7, 'Arsenic', '7440-38-2', 'Metals'),
    (8, 'Cadmium', '7440-43-9', 'Metals'),
    (9, 'Chromium', '7440-47-3', 'Metals'),
    (10, 'Copper', '7440-50-8', 'Metals'),
    (11, 'Iron', '7439-89-6', 'Metals'),
    (12, 'Lead', '7439-92-1', 'Metals'),
    (13, 'Manganese', '7439-96-5', 'Metals'),
    (14, 'Mercury', '7439-97-6', 'Metals'),
    (15, 'Nickel', '7440-02-0', 'Metals'),
    (16, 'Zinc', '7440-66-6', 'Metals'),
    (17, 'Chloride', '16887-00-6', 'Anions'),
    (18, 'Fluoride', '16984-48-8', 'Anions'),
    (19, 'Nitrate', '14797-55-8', 'Anions'),
    (20, 'Sulfate', '14808-79-8', 'Anions'),
    (21, 'Benzene', '71-43-2', 'VOCs'),
    (22, 'Toluene', '108-88-3', 'VOCs'),
    (23, 'Ethylbenzene', '100-41-4', 'VOCs'),
    (24, 'Xylenes (total)', '1330-20-7', 'VOCs'),
    (25, 'Tetrachloroethene', '127-18-4', 'VOCs'),
    (26, 'Trichloroethene', '79-01-6', 'VOCs'),
    (27, 'Naphthalene', '91-20-3', 'SVOCs'),
    (28, 'Benzo(a)pyrene', '50-32-8', 'SVOCs'),
    (29, 'Phenol', '108-95-2', 'SVOCs'),
    (30, 'Total petroleum hydrocarbons', '', 'Hydrocarbons');

-- Regulations ---------------------------------------------------------------
-- A starting point only: the office sends the regulations that apply.

INSERT INTO "LKP_Regulations" ("RegID", "Organization", "State", "Country", "DateIssued", "Type", "Description") VALUES
    (1, 'World Health Organization', '', 'International', '2017', 'Guideline',
     'Guidelines for drinking-water quality, fourth edition incorporating the first addendum: guideline values.');
INSERT INTO "LKP_RegLimits" ("RegID", "LimitID", "Matrix", "Description", "SoilTexture", "Depths", "Zoning") VALUES
    (1, 1, 'Drinking water', 'Guideline values for chemicals of health significance', '', '', '');
INSERT INTO "LKP_ParameterCriteriaLimits"
    ("RegID", "LimitID", "ParameterID", "CASRegistryNumber", "Parameter", "CriteriaLimit", "LimitUnits") VALUES
    (1, 1, 7, '7440-38-2', 'Arsenic', 0.01, 'mg/L'),
    (1, 1, 8, '7440-43-9', 'Cadmium', 0.003, 'mg/L'),
    (1, 1, 9, '7440-47-3', 'Chromium', 0.05, 'mg/L'),
    (1, 1, 10, '7440-50-8', 'Copper', 2, 'mg/L'),
    (1, 1, 12, '7439-92-1', 'Lead', 0.01, 'mg/L'),
    (1, 1, 14, '7439-97-6', 'Mercury', 0.006, 'mg/L'),
    (1, 1, 15, '7440-02-0', 'Nickel', 0.07, 'mg/L'),
    (1, 1, 18, '16984-48-8', 'Fluoride', 1.5, 'mg/L'),
    (1, 1, 19, '14797-55-8', 'Nitrate', 50, 'mg/L'),
    (1, 1, 21, '71-43-2', 'Benzene', 0.01, 'mg/L'),
    (1, 1, 22, '108-88-3', 'Toluene', 0.7, 'mg/L'),
    (1, 1, 23, '100-41-4', 'Ethylbenzene', 0.3, 'mg/L'),
    (1, 1, 24, '1330-20-7', 'Xylenes (total)', 0.5, 'mg/L');

-- Methods -------------------------------------------------------------------

INSERT INTO "LKP_AnalysisMethods" ("Code", "Method") VALUES
    ('6010', 'Metals by inductively coupled plasma atomic emission spectrometry'),
    ('6020', 'Metals by inductively coupled plasma mass spectrometry'),
    ('7470', 'Mercury in liquid waste by cold-vapour atomic absorption'),
    ('7471', 'Mercury in solid or semisolid waste by cold-vapour atomic absorption'),
    ('8015', 'Non-halogenated organics by gas chromatography'),
    ('8260', 'Volatile organic compounds by gas chromatography/mass spectrometry'),
    ('8270', 'Semivolatile organic compounds by gas chromatography/mass spectrometry'),
    ('9056', 'Inorganic anions by ion chromatography');
INSERT INTO "LKP_PrepMethods" ("Code", "Method") VALUES
    ('3010', 'Acid digestion of aqueous samples'),
    ('3050', 'Acid digestion of sediments, sludges and soils'),
    ('3510', 'Separatory funnel liquid-liquid extraction'),
    ('3550', 'Ultrasonic extraction'),
    ('5030', 'Purge-and-trap for aqueous samples'),
    ('5035', 'Closed-system purge-and-trap for soil and waste samples');

-- Containers ----------------------------------------------------------------

INSERT INTO "LKP_Containers" ("ContainerID", "Parameter", "Volume", "VolumeUnits", "Container", "Preservative", "HoldingTime") VALUES
    (1, 'Metals', 500, 'mL', 'HDPE bottle', 'HNO3 to pH < 2', '6 months'),
    (2, 'Mercury', 250, 'mL', 'Glass bottle', 'HNO3 to pH < 2', '28 days'),
    (3, 'Anions', 500, 'mL', 'HDPE bottle', 'Cool to 4 °C', '28 days'),
    (4, 'Nitrate', 250, 'mL', 'HDPE bottle', 'Cool to 4 °C', '48 hours'),
    (5, 'VOCs', 40, 'mL', 'Glass vial, PTFE septum, no headspace', 'HCl to pH < 2, cool to 4 °C', '14 days'),
    (6, 'SVOCs', 1, 'L', 'Amber glass bottle', 'Cool to 4 °C', '7 days to extraction'),
    (7, 'Total petroleum hydrocarbons', 1, 'L', 'Amber glass bottle', 'HCl to pH < 2, cool to 4 °C', '14 days'),
    (8, 'Metals (soil)', 250, 'g', 'Glass jar', 'Cool to 4 °C', '6 months'),
    (9, 'VOCs (soil)', 40, 'mL', 'Glass vial with methanol', 'Methanol, cool to 4 °C', '14 days'),
    (10, 'SVOCs (soil)', 250, 'g', 'Amber glass jar', 'Cool to 4 °C', '14 days to extraction');

-- Sub-types of the media Fluid, Solid and Other ------------------------------

INSERT INTO "LKP_SampleFluidTypes" ("FluidType", "Abbreviation") VALUES
    ('Leachate', 'LC'), ('Wastewater', 'WW'), ('Drinking water', 'DW'), ('Stormwater', 'SW'),
    ('Seawater', 'SEA'), ('Pore water', 'PW'), ('Free product', 'FP');
INSERT INTO "LKP_SampleSolidTypes" ("SolidType", "Abbreviation") VALUES
    ('Sediment', 'SED'), ('Sludge', 'SL'), ('Waste', 'WS'), ('Fill', 'FL'),
    ('Concrete', 'CON'), ('Asphalt', 'ASP');
INSERT INTO "LKP_SampleOtherTypes" ("SampleOtherType", "Abbreviation") VALUES
    ('Wipe', 'WP'), ('Field blank', 'FB'), ('Trip blank', 'TB'), ('Equipment blank', 'EB');

-- Descriptors: type 0 text, 1 list of lookup values, 2 Yes/No, 3 float,
-- 4 integer, 5 date, 6 time. Rows of one descriptor stand together.

INSERT INTO "LKP_LabResultDescriptors" ("Descriptor", "Type", "LookupValue") VALUES
    ('Qualifier', 1, 'U - not detected'),
    ('Qualifier', 1, 'J - estimated value'),
    ('Qualifier', 1, 'B - found in the blank'),
    ('Qualifier', 1, 'R - rejected'),
    ('Dilution factor', 3, NULL),
    ('Received intact', 2, NULL),
    ('Laboratory comment', 0, NULL);
INSERT INTO "LKP_SampleDescriptors" ("MediaType", "Level", "Descriptor", "Type", "LookupValue") VALUES
    ('Soil', 1, 'Moisture', 1, 'Dry'),
    ('Soil', 1, 'Moisture', 1, 'Moist'),
    ('Soil', 1, 'Moisture', 1, 'Wet'),
    ('Soil', 1, 'Moisture', 1, 'Saturated'),
    ('Soil', 1, 'Staining', 2, NULL),
    ('Soil', 2, 'Plasticity', 1, 'Non-plastic'),
    ('Soil', 2, 'Plasticity', 1, 'Low'),
    ('Soil', 2, 'Plasticity', 1, 'Medium'),
    ('Soil', 2, 'Plasticity', 1, 'High'),
    ('Soil', 2, 'PID reading (ppm)', 3, NULL),
    ('Rock', 1, 'Fracturing', 1, 'Unfractured'),
    ('Rock', 1, 'Fracturing', 1, 'Slightly fractured'),
    ('Rock', 1, 'Fracturing', 1, 'Highly fractured'),
    ('Rock', 2, 'Core recovery (%)', 3, NULL),
    ('Surface water', 1, 'Flow condition', 1, 'Still'),
    ('Surface water', 1, 'Flow condition', 1, 'Slow'),
    ('Surface water', 1, 'Flow condition', 1, 'Moderate'),
    ('Surface water', 1, 'Flow condition', 1, 'Fast'),
    ('Surface water', 1, 'Sheen', 2, NULL),
    ('Groundwater', 1, 'Appearance', 1, 'Clear'),
    ('Groundwater', 1, 'Appearance', 1, 'Slightly turbid'),
    ('Groundwater', 1, 'Appearance', 1, 'Turbid'),
    ('Groundwater', 1, 'Sheen', 2, NULL),
    ('Groundwater', 1, 'Volume purged (L)', 3, NULL),
    ('Fluid', 1, 'Appearance', 1, 'Clear'),
    ('Fluid', 1, 'Appearance', 1, 'Cloudy'),
    ('Fluid', 1, 'Appearance', 1, 'Opaque'),
    ('Solid', 1, 'Physical state', 1, 'Granular'),
    ('Solid', 1, 'Physical state', 1, 'Paste'),
    ('Solid', 1, 'Physical state', 1, 'Monolithic'),
    ('Biological', 1, 'Condition', 1, 'Live'),
    ('Biological', 1, 'Condition', 1, 'Fresh dead'),
    ('Biological', 1, 'Condition', 1, 'Decomposed'),
    ('Biological', 1, 'Number of individuals', 4, NULL),
    ('Air', 1, 'Wind direction', 1, 'N'),
    ('Air', 1, 'Wind direction', 1, 'E'),
    ('Air', 1, 'Wind direction', 1, 'S'),
    ('Air', 1, 'Wind direction', 1, 'W'),
    ('Air', 1, 'Start time', 6, NULL),
    ('Other', 1, 'Remarks', 0, NULL);

-- Sampling methodologies and equipment ---------------------------------------

INSERT INTO "LKP_Methodologies" ("MethodName", "Description", "Accreditation") VALUES
    ('Low-flow purging', 'Groundwater sampled by pumping at a low rate until field parameters stabilise.', ''),
    ('Three well volumes', 'Groundwater sampled after purging three well volumes.', ''),
    ('No purge', 'Groundwater sampled without purging (passive or grab).', ''),
    ('Grab', 'A single sample taken at one place and time.', ''),
    ('Composite', 'Sub-samples of several places or times combined into one sample.', ''),
    ('Incremental', 'Many increments collected over a decision unit and combined.', ''),
    ('Core', 'A sample taken from a soil or rock core.', '');
INSERT INTO "LKP_Equipment" ("EquipmentID", "EquipmentName", "Description", "Category", "Supplier") VALUES
    (1, 'Peristaltic pump', 'Low-flow groundwater sampling pump with tubing', 'Pumps', ''),
    (2, 'Submersible pump', 'Groundwater purging and sampling pump', 'Pumps', ''),
    (3, 'Disposable bailer', 'Single-use bailer for wells', 'Samplers', ''),
    (4, 'Water level meter', 'Electric tape for depth to water', 'Meters', ''),
    (5, 'Interface probe', 'Depth to product and water', 'Meters', ''),
    (6, 'Multiparameter meter', 'pH, conductivity, temperature, dissolved oxygen and redox, with flow cell', 'Meters', ''),
    (7, 'Turbidity meter', 'Portable turbidimeter', 'Meters', ''),
    (8, 'Photoionization detector', 'Screening of volatile organic vapours', 'Meters', ''),
    (9, 'Hand auger', 'Shallow soil sampling', 'Samplers', ''),
    (10, 'Stainless steel trowel', 'Surface soil and sediment sampling', 'Samplers', ''),
    (11, 'GPS receiver', 'Location of stations and samples', 'Survey', ''),
    (12, 'Cooler with ice packs', 'Sample storage and shipping at 4 °C', 'Shipping', ''),
    (13, 'Decontamination kit', 'Brushes, detergent and rinse water', 'General', ''),
    (14, 'Nitrile gloves', 'Disposable gloves', 'Safety', '');

-- Species -------------------------------------------------------------------

INSERT INTO "LKP_AnimalSpecies" ("Species", "Class", "Order", "Family") VALUES
    ('Salmo trutta', 'Actinopterygii', 'Salmoniformes', 'Salmonidae'),
    ('Oncorhynchus mykiss', 'Actinopterygii', 'Salmoniformes', 'Salmonidae'),
    ('Cyprinus carpio', 'Actinopterygii', 'Cypriniformes', 'Cyprinidae'),
    ('Anguilla anguilla', 'Actinopterygii', 'Anguilliformes', 'Anguillidae'),
    ('Mytilus edulis', 'Bivalvia', 'Mytilida', 'Mytilidae'),
    ('Anodonta cygnea', 'Bivalvia', 'Unionida', 'Unionidae'),
    ('Astacus astacus', 'Malacostraca', 'Decapoda', 'Astacidae'),
    ('Gammarus pulex', 'Malacostraca', 'Amphipoda', 'Gammaridae'),
    ('Lumbricus terrestris', 'Clitellata', 'Crassiclitellata', 'Lumbricidae'),
    ('Eisenia fetida', 'Clitellata', 'Crassiclitellata', 'Lumbricidae'),
    ('Baetis rhodani', 'Insecta', 'Ephemeroptera', 'Baetidae'),
    ('Chironomus riparius', 'Insecta', 'Diptera', 'Chironomidae');
INSERT INTO "LKP_PlantSpecies" ("Species", "Class", "Order", "Family") VALUES
    ('Salix alba', 'Magnoliopsida', 'Malpighiales', 'Salicaceae'),
    ('Populus nigra', 'Magnoliopsida', 'Malpighiales', 'Salicaceae'),
    ('Trifolium repens', 'Magnoliopsida', 'Fabales', 'Fabaceae'),
    ('Urtica dioica', 'Magnoliopsida', 'Rosales', 'Urticaceae'),
    ('Lolium perenne', 'Liliopsida', 'Poales', 'Poaceae'),
    ('Phragmites australis', 'Liliopsida', 'Poales', 'Poaceae'),
    ('Typha latifolia', 'Liliopsida', 'Poales', 'Typhaceae'),
    ('Lemna minor', 'Liliopsida', 'Alismatales', 'Araceae');

-- One-column lists ----------------------------------------------------------

INSERT INTO "LKP_CaptureMethods" ("MethodID", "CaptureMethod") VALUES
    (1, 'Grab'), (2, 'Composite'), (3, 'Continuous'), (4, 'Pump'), (5, 'Bailer'),
    (6, 'Core'), (7, 'Hand auger'), (8, 'Passive sampler');
INSERT INTO "LKP_SampleTypes" ("TypeID", "SampleType") VALUES
    (1, 'Primary'), (2, 'Quality control'), (3, 'Background'), (4, 'Confirmation'), (5, 'Waste characterisation');
INSERT INTO "LKP_SamplingResults" ("ResultID", "SamplingResult") VALUES
    (1, 'Sampled'), (2, 'Not sampled - dry'), (3, 'Not sampled - no access'),
    (4, 'Not sampled - damaged'), (5, 'Insufficient volume');
INSERT INTO "LKP_QCSampleTypes" ("TypeID", "QCSampleType") VALUES
    (1, 'Field duplicate'), (2, 'Split sample'), (3, 'Field blank'), (4, 'Trip blank'),
    (5, 'Equipment blank'), (6, 'Matrix spike'), (7, 'Matrix spike duplicate');
INSERT INTO "LKP_Color" ("ColorID", "Color") VALUES
    (1, 'Colourless'), (2, 'White'), (3, 'Light grey'), (4, 'Grey'), (5, 'Dark grey'), (6, 'Black'),
    (7, 'Light brown'), (8, 'Brown'), (9, 'Dark brown'), (10, 'Reddish brown'), (11, 'Red'),
    (12, 'Orange'), (13, 'Yellow'), (14, 'Yellowish brown'), (15, 'Olive'), (16, 'Green'),
    (17, 'Blue-grey'), (18, 'Mottled');
INSERT INTO "LKP_RockTypes" ("TypeID", "RockType") VALUES
    (1, 'Basalt'), (2, 'Conglomerate'), (3, 'Dolomite'), (4, 'Gneiss'), (5, 'Granite'),
    (6, 'Limestone'), (7, 'Marble'), (8, 'Mudstone'), (9, 'Quartzite'), (10, 'Sandstone'),
    (11, 'Schist'), (12, 'Shale'), (13, 'Siltstone'), (14, 'Slate');
INSERT INTO "LKP_RockComposition" ("CompositionID", "Composition") VALUES
    (1, 'Siliceous'), (2, 'Quartzose'), (3, 'Feldspathic'), (4, 'Calcareous'), (5, 'Argillaceous'),
    (6, 'Ferruginous'), (7, 'Carbonaceous');
INSERT INTO "LKP_RockWeathering" ("WeatheringID", "Weathering") VALUES
    (1, 'Fresh'), (2, 'Slightly weathered'), (3, 'Moderately weathered'), (4, 'Highly weathered'),
    (5, 'Completely weathered'), (6, 'Residual soil');
INSERT INTO "LKP_RockTexture" ("TextureID", "Texture") VALUES
    (1, 'Fine-grained'), (2, 'Medium-grained'), (3, 'Coarse-grained'), (4, 'Crystalline'),
    (5, 'Porphyritic'), (6, 'Clastic'), (7, 'Foliated'), (8, 'Vesicular'), (9, 'Glassy');
INSERT INTO "LKP_Odour" ("OdourID", "Odour") VALUES
    (1, 'None'), (2, 'Slight'), (3, 'Moderate'), (4, 'Strong'), (5, 'Hydrocarbon'),
    (6, 'Solvent'), (7, 'Sulphurous'), (8, 'Earthy'), (9, 'Septic');
INSERT INTO "LKP_Filters" ("FilterID", "Filter") VALUES
    (1, 'None'), (2, '0.45 µm in-line'), (3, '0.2 µm in-line'), (4, '1.0 µm in-line'), (5, 'Glass fibre');
INSERT INTO "LKP_SoilTypes" ("TypeID", "SoilType") VALUES
    (1, 'Topsoil'), (2, 'Fill'), (3, 'Clay'), (4, 'Silty clay'), (5, 'Sandy clay'), (6, 'Silt'),
    (7, 'Sandy silt'), (8, 'Loam'), (9, 'Sand'), (10, 'Silty sand'), (11, 'Clayey sand'),
    (12, 'Gravel'), (13, 'Sandy gravel'), (14, 'Peat');
INSERT INTO "LKP_SoilPorosity" ("PorosityID", "Porosity") VALUES
    (1, 'Very low'), (2, 'Low'), (3, 'Moderate'), (4, 'High'), (5, 'Very high');
INSERT INTO "LKP_SoilConsistency" ("ConsistencyID", "Consistency") VALUES
    (1, 'Very soft'), (2, 'Soft'), (3, 'Firm'), (4, 'Stiff'), (5, 'Very stiff'), (6, 'Hard'),
    (7, 'Very loose'), (8, 'Loose'), (9, 'Medium dense'), (10, 'Dense'), (11, 'Very dense');
INSERT INTO "LKP_AirSampleTypes" ("TypeID", "AirSampleType") VALUES
    (1, 'Ambient air'), (2, 'Indoor air'), (3, 'Soil gas'), (4, 'Sub-slab vapour'),
    (5, 'Stack emission'), (6, 'Personal exposure');
INSERT INTO "LKP_WaterSourceTypes" ("TypeID", "WaterSource") VALUES
    (1, 'River'), (2, 'Stream'), (3, 'Lake'), (4, 'Pond'), (5, 'Reservoir'), (6, 'Spring'),
    (7, 'Wetland'), (8, 'Estuary'), (9, 'Sea'), (10, 'Drain'), (11, 'Outfall');
INSERT INTO "LKP_TissueTypes" ("TypeID", "TissueType") VALUES
    (1, 'Whole body'), (2, 'Muscle'), (3, 'Liver'), (4, 'Kidney'), (5, 'Shell'),
    (6, 'Leaf'), (7, 'Stem'), (8, 'Root'), (9, 'Fruit'), (10, 'Seed');
INSERT INTO "LKP_LifeStages" ("StageID", "LifeStage") VALUES
    (1, 'Egg'), (2, 'Larva'), (3, 'Juvenile'), (4, 'Adult'), (5, 'Seedling'), (6, 'Mature plant');
INSERT INTO "LKP_TideStates" ("StateID", "TideState") VALUES
    (1, 'Low'), (2, 'Rising'), (3, 'High'), (4, 'Falling'), (5, 'Slack');
INSERT INTO "LKP_Disinfectants" ("DisinfectantID", "Disinfectant") VALUES
    (1, 'None'), (2, 'Chlorine'), (3, 'Chloramine'), (4, 'Chlorine dioxide'), (5, 'Ozone'), (6, 'Ultraviolet');
INSERT INTO "LKP_RockMineralogy" ("MineralID", "Mineralogy") VALUES
    (1, 'Quartz'), (2, 'Feldspar'), (3, 'Mica'), (4, 'Calcite'), (5, 'Dolomite'), (6, 'Clay minerals'),
    (7, 'Hornblende'), (8, 'Pyroxene'), (9, 'Olivine'), (10, 'Pyrite'), (11, 'Gypsum'), (12, 'Iron oxides');
INSERT INTO "LKP_SchedulePriority" ("PriorityID", "Priority") VALUES
    (1, 'Low'), (2, 'Normal'), (3, 'High'), (4, 'Urgent');
INSERT INTO "LKP_StationTypes" ("TypeID", "Type") VALUES
    (1, 'Monitoring well'), (2, 'Borehole'), (3, 'Surface water'), (4, 'Soil'), (5, 'Sediment'),
    (6, 'Air'), (7, 'Biological'), (8, 'Discharge point');
INSERT INTO "LKP_SurveyMethods" ("MethodID", "Method") VALUES
    (1, 'Handheld GPS'), (2, 'GNSS RTK'), (3, 'Total station'), (4, 'Digitised from map'), (5, 'Estimated');
INSERT INTO "LKP_ReferencePoints" ("PointID", "ReferencePoint") VALUES
    (1, 'Ground surface'), (2, 'Top of casing'), (3, 'Top of protective casing'), (4, 'Benchmark'),
    (5, 'Staff gauge');
INSERT INTO "LKP_SurveyDatums" ("DatumID", "Datum") VALUES
    (1, 'WGS 84'), (2, 'ETRS89'), (3, 'NAD83'), (4, 'GDA2020'), (5, 'Local grid');
INSERT INTO "LKP_ElevMethods" ("MethodID", "Method") VALUES
    (1, 'GNSS'), (2, 'Levelling'), (3, 'Total station'), (4, 'LiDAR'), (5, 'Map contours'), (6, 'Estimated');
INSERT INTO "LKP_ElevDatums" ("DatumID", "Datum") VALUES
    (1, 'Mean sea level'), (2, 'EGM96'), (3, 'EGM2008'), (4, 'NAVD88'), (5, 'Local datum');
INSERT INTO "LKP_SourceScales" ("ScaleID", "Scale") VALUES
    (1, '1:1,000'), (2, '1:5,000'), (3, '1:10,000'), (4, '1:25,000'), (5, '1:50,000'), (6, '1:100,000');
