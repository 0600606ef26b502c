// Brenlo sample register header: sample data, not a vendor file; the addresses are placeholders.
// Keil C51 syntax. Declares every register the generated code of the Jorval03 part writes or reads.
#ifndef JORVAL03_H
#define JORVAL03_H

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
sfr IE      = 0xA8;

// ---- peripherals (placeholders) -----------------------------------------------------------
sfr P0IO      = 0x84;
sfr P1IO      = 0x85;
sfr P2IO      = 0x86;
sfr P0PU      = 0x88;
sfr P1PU      = 0x89;
sfr P2PU      = 0x8A;
sfr P0OD      = 0x8B;
sfr P1OD      = 0x8C;
sfr P2OD      = 0x8D;
sfr P0DB      = 0x8E;
sfr P1DB      = 0x8F;
sfr P0FSRH    = 0x91;
sfr P0FSRL    = 0x92;
sfr P1FSRH    = 0x93;
sfr P1FSRL    = 0x94;
sfr P2FSR     = 0x95;
sfr PCI1      = 0x96;
sfr OSCCR     = 0x97;
sfr SCCR      = 0x98;
sfr BITCR     = 0x99;
sfr ADCCRL    = 0x9A;
sfr ADCCRH    = 0x9B;
sfr ADCDRH    = 0x9C;
sfr ADCDRL    = 0x9D;
sfr IE1       = 0x9E;
sfr IE2       = 0x9F;
sfr LVRCR     = 0xA1;
sfr LVICR     = 0xA2;
sfr EIPOL     = 0xA3;
sfr I2CSCLLR  = 0xA4;
sfr I2CSCLHR  = 0xA5;
sfr I2CSAR    = 0xA6;
sfr I2CSAR1   = 0xA7;
sfr I2CMR     = 0xA9;
sfr T0CR      = 0xAA;
sfr T0DR      = 0xAB;
sfr T1CRH     = 0xAC;
sfr T1CRL     = 0xAD;
sfr T1ADRH    = 0xAE;
sfr T1ADRL    = 0xAF;
sfr T1BDRH    = 0xB1;
sfr T1BDRL    = 0xB2;
sfr T1CDRH    = 0xB3;
sfr T1CDRL    = 0xB4;
sfr T1DDRH    = 0xB5;
sfr T1DDRL    = 0xB6;
sfr T2CRH     = 0xB7;
sfr T2CRL     = 0xB8;
sfr T2ADRH    = 0xB9;
sfr T2ADRL    = 0xBA;
sfr T2BDRH    = 0xBB;
sfr T2BDRL    = 0xBC;
sfr UCTRL1    = 0xBD;
sfr UCTRL2    = 0xBE;
sfr UCTRL3    = 0xBF;
sfr UCTRL4    = 0xC0;
sfr UBAUD     = 0xC1;
sfr USTAT     = 0xC2;
sfr UDATA     = 0xC3;
sfr FPCR      = 0xC4;
sfr WDTIDR    = 0xC5;
sfr WDTCR     = 0xC6;
sfr WDTC      = 0xC7;

// ---- bits ------------------------------------------------------------------------------
sbit EA     = IE^7;

// ---- interrupt enable helpers used by the generated main() -------------------------------
#define cli()   EA = 0
#define sei()   EA = 1

#endif
