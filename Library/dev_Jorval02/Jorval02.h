// Brenlo sample register header: sample data, not a vendor file; the addresses are placeholders.
// Keil C51 syntax. Declares every register the generated code of the Jorval02 part writes or reads.
#ifndef JORVAL02_H
#define JORVAL02_H

// ---- core registers ----------------------------------------------------------------------
sfr SP      = 0x81;
sfr DPL     = 0x82;
sfr DPH     = 0x83;
sfr PCON    = 0x87;
sfr PSW     = 0xD0;
sfr ACC     = 0xE0;
sfr B       = 0xF0;
sfr P0      = 0x80;
sfr P1      = 0x90;
sfr P2      = 0xA0;
sfr P3      = 0xB0;
// EA, defined further down, is bit 7 of this byte. In that declaration the ^ selects a bit
// position and is not an exclusive or. Assigning a whole byte to IE also overwrites EA.
sfr IE      = 0xA8;

// ---- peripherals (placeholders) -----------------------------------------------------------
sfr P0IO      = 0x84;
sfr P1IO      = 0x85;
sfr P2IO      = 0x86;
sfr P3IO      = 0x88;
sfr P0PU      = 0x89;
sfr P1PU      = 0x8A;
sfr P2PU      = 0x8B;
sfr P3PU      = 0x8C;
sfr P0OD      = 0x8D;
sfr P1OD      = 0x8E;
sfr P2OD      = 0x8F;
sfr P3OD      = 0x91;
sfr P0DB      = 0x92;
sfr P1DB      = 0x93;
sfr P0FSRH    = 0x94;
sfr P0FSRL    = 0x95;
sfr P1FSRH    = 0x96;
sfr P1FSRL    = 0x97;
sfr P2FSRH    = 0x98;
sfr P2FSRL    = 0x99;
sfr P3FSRH    = 0x9A;
sfr P3FSRL    = 0x9B;
sfr OSCCR     = 0x9C;
sfr SCCR      = 0x9D;
sfr XTFLSR    = 0x9E;
sfr BITCR     = 0x9F;
sfr ADCCRL    = 0xA1;
// ADCCRL comes before ADCCRH, yet ADCDRH comes before ADCDRL. Take the byte order from the names,
// not from the position in the list.
sfr ADCCRH    = 0xA2;
sfr ADCDRH    = 0xA3;
sfr ADCDRL    = 0xA4;
sfr IE1       = 0xA5;
sfr IE2       = 0xA6;
sfr IE3       = 0xA7;
sfr LVRCR     = 0xA9;
sfr LVICR     = 0xAA;
sfr BUZCR     = 0xAB;
sfr BUZDR     = 0xAC;
sfr EIPOL0L   = 0xAD;
// The low half is at 0xAD and this high half at 0xAE, the reverse of the FSR and timer pairs in
// this header.
sfr EIPOL0H   = 0xAE;
sfr EIPOL1    = 0xAF;
sfr EIPOL2    = 0xB1;
sfr I2CSCLLR  = 0xB2;
sfr I2CSCLHR  = 0xB3;
sfr I2CSAR    = 0xB4;
sfr I2CSAR1   = 0xB5;
sfr I2CMR     = 0xB6;
sfr T0CR      = 0xB7;
sfr T0DR      = 0xB8;
sfr T1CRH     = 0xB9;
sfr T1CRL     = 0xBA;
sfr T1ADRH    = 0xBB;
sfr T1ADRL    = 0xBC;
sfr T1BDRH    = 0xBD;
sfr T1BDRL    = 0xBE;
sfr T1CDRH    = 0xBF;
sfr T1CDRL    = 0xC0;
sfr T1DDRH    = 0xC1;
sfr T1DDRL    = 0xC2;
sfr T2CRH     = 0xC3;
sfr T2CRL     = 0xC4;
sfr T2ADRH    = 0xC5;
sfr T2ADRL    = 0xC6;
sfr T2BDRH    = 0xC7;
sfr T2BDRL    = 0xC8;
sfr U0CTRL1   = 0xC9;
sfr U0CTRL2   = 0xCA;
sfr U0CTRL3   = 0xCB;
sfr U0CTRL4   = 0xCC;
sfr U0BAUD    = 0xCD;
sfr U1CTRL1   = 0xCE;
sfr U1CTRL2   = 0xCF;
// PSW at 0xD0 falls inside this set, so U1CTRL3 is two above U1CTRL2. Offsets taken from the U0
// set fail from here on: U0CTRL3 is two above U0CTRL1, U1CTRL3 is three above U1CTRL1.
sfr U1CTRL3   = 0xD1;
sfr U1CTRL4   = 0xD2;
sfr U1BAUD    = 0xD3;
// U0 and U1 have their own control and baud registers, but there is one USTAT and one UDATA name
// for both.
sfr USTAT     = 0xD4;
sfr UDATA     = 0xD5;
sfr FPCR0     = 0xD6;
sfr FPCR1     = 0xD7;
sfr WDTIDR    = 0xD8;
sfr WDTCR     = 0xD9;
sfr WDTC      = 0xDA;
sfr WTCR      = 0xDB;
sfr WTDR      = 0xDC;
sfr CRC_CON   = 0xDD;

// ---- bits ------------------------------------------------------------------------------
sbit EA     = IE^7;

// ---- interrupt enable helpers used by the generated main() -------------------------------
#define cli()   EA = 0
// Interrupts stay off from cli() until this runs, so setup done between the two cannot be
// interrupted by a maskable source.
#define sei()   EA = 1

#endif
